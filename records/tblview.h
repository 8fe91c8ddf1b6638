#pragma once

// The table browser: lists a master dataset, lets the operator search it as he types,
// switch between active and all rows, pick a row and add or change rows.

#include "platform/dataset.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class QPushButton;

namespace zorb {

class TDBGrid;
class TFocusEdit;
class Ttablafilter;

enum class TblViewStyle { Modal, NonModal };

// Options text: "|"-separated pairs name=value, lower-cased.
struct TblViewOptions
{
    bool editEnabled = true; // "enbledit=0" turns it off
    bool keyEditable = false; // "enbleditid=1"
    static TblViewOptions Parse(const QString& text);
};

// Where the browser goes: centred on the mouse, kept on the screen with 30 pixels spare at
// the bottom, at most 75 % of the screen wide (then centred), its bottom at most at 90 % of
// the screen height, its top not negative (50 then).
QRect TblViewGeometry(const QPoint& mouse, int width, int height, const QRect& screen);

// The title as shown: every "&" removed.
QString TblViewTitle(const QString& title);

class Tftblview : public QDialog
{
    Q_OBJECT

public:
    Tftblview(TDataset& ds, Ttablafilter& filter, const QString& keyField, const TblViewOptions& options,
              const QString& editCaptionKey, QWidget* owner = nullptr);

    // The bookmark chosen with OK or a double click (none after "Vissza").
    std::optional<TBookmark> chosen() const { return m_chosen; }
    // Width from the columns: their sum + 28.
    int preferredWidth() const;

    TFocusEdit* ceflt = nullptr;
    QPushButton* btnaktiv = nullptr;
    QPushButton* btnfilter = nullptr;
    TDBGrid* grdview = nullptr;
    QPushButton* btnuj = nullptr;
    QPushButton* btnedit = nullptr;
    QPushButton* btnok = nullptr;
    QPushButton* btnvissza = nullptr;

    // The handlers of the controls.
    void SearchChanged(const QString& text);
    void ToggleActive();
    void Choose();
    void NewRecord();
    void EditRecord();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reopen();

    TDataset& m_ds;
    Ttablafilter& m_filter;
    QString m_keyField;
    TblViewOptions m_options;
    QString m_captionKey;
    std::optional<TBookmark> m_chosen;
};

// Opens the browser on ds with its row filter: the filter is reset (empty text, active
// only) and attached, the dataset re-opened. Returns the bookmark of the picked row (the
// dataset's cursor stands on it), or none.
std::optional<TBookmark> ShowTblView(QWidget* owner, TblViewStyle style, const QString& title,
                                     const QString& options, const QString& editCaptionKey,
                                     const QString& keyField, Ttablafilter& filter, TDataset& ds);

} // namespace zorb
