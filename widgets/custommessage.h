#pragma once

// Message box with custom buttons: a caption, a text in which "|" breaks the line, and
// buttons given as one "|"-separated list. Button k closes the box with result k,
// Escape with the escape answer, closing the window (or closing by program) with 0.
// Placeholders written as %name% in the text can be given values at any time, also
// while the box is shown, so it can show live values (the weighing dialog does).
//
// For a plain question use Ask(): there an answer of 0 (the box closed) counts as the
// default button.

#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace zorb {

class TCustomMessage : public QDialog
{
    Q_OBJECT

public:
    // defaultButton is 1-based (out of range gives 1); escapeAnswer is what Escape returns.
    TCustomMessage(const QString& caption, const QString& text, const QString& buttons,
                   int defaultButton = 1, int escapeAnswer = 0, QWidget* parent = nullptr);

    // The text as first set, with its placeholders and "|" line breaks.
    QString templateText() const { return m_template; }
    // The text as shown: placeholders replaced, "|" turned into line breaks.
    QString shownText() const;

    // Gives placeholders values: names and values are "|"-separated lists taken pairwise
    // ("suly|atlag", "1 000|999"); a name without a value gets "". Names compare without
    // letter case, every occurrence of %name% in the text is replaced, and the shown text
    // is updated at once. Placeholders without a value stay as they are written.
    void Replace(const QString& names, const QString& values);
    void setValue(const QString& name, const QString& value);

    // Runs each time the box is about to be shown, before it appears.
    void setBeforeShow(std::function<void(TCustomMessage&)> hook) { m_beforeShow = std::move(hook); }

    // Closes the box by program with the given result (0: as if the window was closed).
    // Called before the box is shown, exec() then returns that result at once.
    void CloseByProgram(int result = 0);

    int buttonCount() const { return int(m_buttons.size()); }
    QPushButton* button(int number) const; // 1-based, nullptr when out of range
    int defaultButton() const { return m_default; }
    int escapeAnswer() const { return m_escape; }

    // 0 counts as the default button.
    int answer() const { return result() == 0 ? m_default : result(); }

    int exec() override;

    // Shows the box modally and gives the chosen button; 0 (closed) counts as the default.
    static int Ask(QWidget* parent, const QString& caption, const QString& text,
                   const QString& buttons, int defaultButton, int escapeAnswer);

    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void refreshText();

    QString m_template;
    QMap<QString, QString> m_values; // keys in lower case
    QLabel* m_text = nullptr;
    QList<QPushButton*> m_buttons;
    int m_default = 1;
    int m_escape = 0;
    bool m_closedEarly = false;
    int m_earlyResult = 0;
    std::function<void(TCustomMessage&)> m_beforeShow;
};

} // namespace zorb
