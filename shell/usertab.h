#pragma once

// The users tab of the options page ("tsfelh"), part of the main window: the login switch
// of zorb.dat and, while it is on, the user list with its "new" and "change" buttons, which
// open the user editor. The switch goes on only while an active user with the
// user-administrator right and a password exists (LoginCanBeRequired); otherwise it is
// refused with a message and the user list opens for such a user to be made. The whole box is shown to user administrators only. The list is
// read while the options page is shown and emptied when it is left (the main window calls
// ReloadUserList and closeUserList at its page changes).

#include <QWidget>

class QCheckBox;
class QFrame;
class QGroupBox;
class QPushButton;
class QTableWidget;

namespace zorb {

class SqlConnection;
class TDataFile;
struct TUserRec;

class TUserTab : public QWidget
{
    Q_OBJECT

public:
    // dat: zorb.dat, where the login switch is written; nullptr when there is none.
    TUserTab(SqlConnection& programDb, TDataFile* dat, QWidget* parent = nullptr);

    // The login switch as the user record says, the list only with it, the box only for a
    // user administrator.
    void ApplyRights(const TUserRec& user);
    // Reads the list again and selects the row of selectUserId (the first row without it).
    void ReloadUserList(qint64 selectUserId = 0);
    void closeUserList();
    // USERID of the selected row; 0 when none is selected.
    qint64 selectedUserId() const;

    QGroupBox* gbfelh = nullptr;
    QCheckBox* chklogin = nullptr;
    QFrame* pnuser = nullptr;
    QTableWidget* gruser = nullptr;
    QPushButton* btnusernew = nullptr;
    QPushButton* btnusermod = nullptr;

private:
    void captionUserGrid();

    SqlConnection& m_db;
    TDataFile* m_dat = nullptr;
};

} // namespace zorb
