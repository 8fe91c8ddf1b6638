/*
 * Builds the users tab and connects its controls to the program database and zorb.dat. The
 * constructor lays out the box, the login switch, the two-column grid and the buttons, captions
 * the grid and hands captionUserGrid to RegisterColumnCaptions. The switch handler writes the new
 * state to zorb.dat or refuses it. The new and change buttons open EditUser and then reload the
 * grid with the edited user selected. Each grid row keeps its USERID in the name item's UserRole
 * data, which selectedUserId reads back. ApplyRights sets the switch with its signal blocked, so
 * loading a user's state neither writes it back nor runs the refusal check.
 */
#include "shell/usertab.h"

#include "core/datafile.h"
#include "core/errorlog.h"
#include "core/users.h"
#include "shell/bigbutton.h"
#include "shell/userwindows.h"
#include "ui/translate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zorb {

TUserTab::TUserTab(SqlConnection& programDb, TDataFile* dat, QWidget* parent)
    : QWidget(parent), m_db(programDb), m_dat(dat)
{
    setObjectName(QStringLiteral("tsfelh"));
    auto* tabLayout = new QVBoxLayout(this);
    gbfelh = new QGroupBox(QStringLiteral("Felhasználók"), this);
    gbfelh->setObjectName(QStringLiteral("gbfelh"));
    auto* gb = new QVBoxLayout(gbfelh);
    chklogin = new QCheckBox(QStringLiteral("felhasználó-azonosítás indításkor"), gbfelh);
    chklogin->setObjectName(QStringLiteral("chklogin"));
    chklogin->setMinimumHeight(40);
    gb->addWidget(chklogin);
    pnuser = new QFrame(gbfelh);
    pnuser->setObjectName(QStringLiteral("pnuser"));
    auto* pn = new QHBoxLayout(pnuser);
    pn->setContentsMargins(0, 0, 0, 0);
    // Column 0 holds the user name, column 1 the active flag as a check box.
    gruser = new QTableWidget(0, 2, pnuser);
    gruser->setObjectName(QStringLiteral("gruser"));
    gruser->setSelectionBehavior(QAbstractItemView::SelectRows);
    gruser->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid is read-only; users are changed only through the user editor.
    gruser->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gruser->verticalHeader()->hide();
    gruser->verticalHeader()->setDefaultSectionSize(36);
    gruser->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    gruser->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    gruser->setMinimumHeight(220);
    QFont gridFont = gruser->font();
    gridFont.setPointSizeF(12);
    gruser->setFont(gridFont);
    pn->addWidget(gruser, 1);
    auto* col = new QVBoxLayout;
    btnusernew = BigButton(pnuser, "btnusernew", QStringLiteral("új"));
    btnusermod = BigButton(pnuser, "btnusermod", QStringLiteral("módosítás"));
    btnusernew->setMinimumWidth(160);
    col->addWidget(btnusernew);
    col->addWidget(btnusermod);
    col->addStretch();
    pn->addLayout(col);
    gb->addWidget(pnuser);
    tabLayout->addWidget(gbfelh);
    tabLayout->addStretch();
    captionUserGrid();
    RegisterColumnCaptions(this, [this] { captionUserGrid(); });

    connect(chklogin, &QCheckBox::toggled, this, Logged(chklogin, [this](bool on) {
        if (on && !LoginCanBeRequired(m_db)) {
            // Nobody could log in at the next start, and nobody could switch it off again:
            // the switch stays off, and the user list opens for such a user to be made.
            {
                // Without the blocker, unchecking would run this handler again, hiding the list
                // and writing the switch off to zorb.dat.
                const QSignalBlocker block(chklogin);
                chklogin->setChecked(false);
            }
            pnuser->setVisible(true);
            const LoginSwitchRefusal refusal = LoginSwitchRefusalText();
            QMessageBox::warning(this, gbfelh->title(),
                                 Translate(refusal.key, refusal.hungarian).replace(QLatin1Char('|'), QLatin1Char('\n')));
            return;
        }
        pnuser->setVisible(on);
        // With no zorb.dat the switch changes only on screen.
        if (m_dat)
            WriteLoginSwitch(*m_dat, on);
    }));
    connect(btnusernew, &QPushButton::clicked, this, Logged(btnusernew, [this] {
        // EditUser gives no value when the editor was cancelled, and the list is then left as it
        // is; otherwise the saved user's id is selected.
        if (const auto key = EditUser(this, m_db, 0))
            ReloadUserList(*key);
    }));
    connect(btnusermod, &QPushButton::clicked, this, Logged(btnusermod, [this] {
        const qint64 id = selectedUserId();
        // Nothing is selected, so there is no user to change.
        if (id == 0)
            return;
        // The list is reloaded with the same id whether or not the editor was confirmed.
        EditUser(this, m_db, id);
        ReloadUserList(id);
    }));
    // A double click goes through the change button, so both run the same handler.
    connect(gruser, &QTableWidget::cellDoubleClicked, btnusermod, &QPushButton::click);
}

void TUserTab::ApplyRights(const TUserRec& user)
{
    {
        const QSignalBlocker block(chklogin);
        chklogin->setChecked(user.loginRequired);
    }
    // The user list is shown only while login is required, matching what the switch handler does.
    pnuser->setVisible(user.loginRequired);
    gbfelh->setVisible(user.userAdmin);
}

void TUserTab::captionUserGrid()
{
    gruser->setHorizontalHeaderLabels(
        {ColumnCaption(QStringLiteral("tuser"), QStringLiteral("USERNEV"), QStringLiteral("Név")),
         ColumnCaption(QStringLiteral("tuser"), QStringLiteral("AKTIV"), QStringLiteral("Aktív"))});
}

void TUserTab::ReloadUserList(qint64 selectUserId)
{
    const QList<UserListRow> rows = LoadUserList(m_db);
    // Emptying the grid first drops every earlier item, so all rows are built anew for the new
    // count.
    gruser->setRowCount(0);
    gruser->setRowCount(int(rows.size()));
    // Example: for rows with ids 5, 9 and 12, selectUserId 9 selects row 1, while 0 or an id not
    // in the list selects row 0; an empty list selects nothing.
    int select = rows.isEmpty() ? -1 : 0;
    for (int r = 0; r < rows.size(); ++r) {
        auto* name = new QTableWidgetItem(rows[r].name);
        name->setData(Qt::UserRole, rows[r].userId);
        auto* active = new QTableWidgetItem;
        active->setCheckState(rows[r].active ? Qt::Checked : Qt::Unchecked);
        // Without ItemIsUserCheckable the active box cannot be ticked in the grid.
        active->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        gruser->setItem(r, 0, name);
        gruser->setItem(r, 1, active);
        if (rows[r].userId == selectUserId)
            select = r;
    }
    if (select >= 0)
        gruser->selectRow(select);
}

void TUserTab::closeUserList()
{
    // Releases the rows while the options page is not shown; ReloadUserList fills them again.
    gruser->setRowCount(0);
}

qint64 TUserTab::selectedUserId() const
{
    const int r = gruser->currentRow();
    // 0 stands for "no user" here, the same value EditUser treats as a new user.
    if (r < 0 || !gruser->item(r, 0))
        return 0;
    return gruser->item(r, 0)->data(Qt::UserRole).toLongLong();
}

} // namespace zorb
