/*
 * Provides the login dialog, the user editor and the password-change dialog, together with the
 * small helpers that build their named controls. Login reads the switch from zorb.dat. When the
 * switch is off it grants both admin rights without a dialog; otherwise TFlogin fills the TUserRec
 * only after FindLogin matches. EditUser runs TFuser. Its OK validates with CheckUser and marks
 * the dialog confirmed, and only then does save write through SaveUser. TFuser and TFChPW each
 * attach a PasswordPairCheck, owned by the dialog, to their two new-password fields. That check
 * drives the red message label and the enabled state of OK.
 */
#include "shell/userwindows.h"

#include "common/textformat.h"
#include "core/datafile.h"
#include "core/errorlog.h"
#include "ui/dialogkit.h"
#include "ui/translate.h"
#include "widgets/focusedit.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zorb {

namespace {

// upper passes the upper-case setting to the edit; password turns on masked echo. Every edit gets
// the same 260-pixel minimum width.
TFocusEdit* NewEdit(QWidget* parent, const char* name, int maxLength, bool upper, bool password)
{
    auto* e = new TFocusEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    e->setUpperCase(upper);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    e->setMinimumWidth(260);
    return e;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// A red, centred, wrapping label used for refusals; the dialogs hide it until ShowMessage gives it
// text.
QLabel* NewMessageLabel(QWidget* parent, const char* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    l->setPalette(p);
    return l;
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(120, 40);
    return b;
}

// The type size of the user windows (FinishDialog).
constexpr qreal kUserWindowPointSize = 11;

// Shows text in the red message label, or hides it when empty.
void ShowMessage(QLabel* label, const QString& text)
{
    label->setText(text);
    // Passing an empty text both clears and hides the label.
    label->setVisible(!text.isEmpty());
}

// The new password and its confirmation of a dialog (the user editor, the password change),
// checked the same way in both: entering the password field disables "OK"; every change of
// either field and leaving it compares the two (ComparePasswords). An empty password hides
// the message and enables "OK"; otherwise the confirmation and its label (revealed) are
// shown, and two different texts show "m.pwe" and disable "OK".
class PasswordPairCheck : public QObject
{
public:
    PasswordPairCheck(TFocusEdit* password, TFocusEdit* confirmation, QLabel* message, QPushButton* ok,
                      QList<QWidget*> revealed, QObject* parent)
        : QObject(parent), m_password(password), m_confirmation(confirmation), m_message(message), m_ok(ok),
          m_revealed(std::move(revealed))
    {
        // Typing in either field and leaving either field both lead to check.
        for (TFocusEdit* e : {password, confirmation}) {
            connect(e, &QLineEdit::textChanged, this, Logged(e, [this] { check(); }));
            e->installEventFilter(this);
        }
    }

    void check()
    {
        const PasswordPair pair = ComparePasswords(m_password->text(), m_confirmation->text());
        // Once a non-empty pair has been seen, the revealed widgets stay shown, because nothing
        // here hides them again.
        if (pair != PasswordPair::Empty) {
            for (QWidget* w : m_revealed)
                w->show();
        }
        ShowMessage(m_message, pair == PasswordPair::Differ ? Translate(QStringLiteral("m.pwe")) : QString());
        // OK is disabled only while the two texts differ, so an empty pair lets the dialog go on.
        m_ok->setEnabled(pair != PasswordPair::Differ);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Entering the password field disables OK until a text change or leaving a field runs
        // check.
        if (event->type() == QEvent::FocusIn && watched == m_password)
            m_ok->setEnabled(false);
        else if (event->type() == QEvent::FocusOut && (watched == m_password || watched == m_confirmation))
            RunLogged(watched, [this] { check(); });
        // The event is passed on, so the edits still get their own focus handling.
        return QObject::eventFilter(watched, event);
    }

private:
    TFocusEdit* m_password;
    TFocusEdit* m_confirmation;
    QLabel* m_message;
    QPushButton* m_ok;
    QList<QWidget*> m_revealed;
};

} // namespace

// --- login ----------------------------------------------------------------------------------

TFlogin::TFlogin(SqlConnection& programDb, TUserRec& user, QWidget* owner)
    : QDialog(owner), m_db(programDb), m_user(user)
{
    setObjectName(QStringLiteral("flogin"));
    setWindowTitle(QStringLiteral("KORVAN Bejelentkezés"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setVerticalSpacing(12);
    eusernev = NewEdit(this, "eusernev", 50, true, false);
    euserpw = NewEdit(this, "euserpw", 50, true, true);
    grid->addWidget(NewLabel(this, "lusernev", QStringLiteral("Név:"), eusernev), 0, 0);
    grid->addWidget(eusernev, 0, 1);
    grid->addWidget(NewLabel(this, "luserpw", QStringLiteral("Jelszó:"), euserpw), 1, 0);
    grid->addWidget(euserpw, 1, 1);
    lble = NewMessageLabel(this, "lble");
    lble->setMinimumWidth(380);
    grid->addWidget(lble, 2, 0, 1, 2);
    btnok = NewButton(this, "btnok", QStringLiteral("OK"));
    btnok->setDefault(true);
    grid->addWidget(btnok, 3, 0, 1, 2, Qt::AlignHCenter);
    connect(btnok, &QPushButton::clicked, this, Logged(btnok, [this] { tryLogin(); }));
    FinishDialog(this, QStringLiteral("flogin"), kUserWindowPointSize);
    // The message label starts hidden and appears only through ShowMessage after a failed attempt.
    lble->hide();
}

void TFlogin::tryLogin()
{
    // Counts every press, this one included; the third failed try replaces "%d" in the message
    // with 3.
    ++m_attempts;
    const QString name = eusernev->text();
    const std::optional<LoginRow> row = FindLogin(m_db, name, euserpw->text());
    if (!row) {
        QString text = Translate(QStringLiteral("m.logine"));
        text.replace(QStringLiteral("%d"), QString::number(m_attempts));
        ShowMessage(lble, text);
        // Selecting the password lets the next try overwrite it at once.
        euserpw->selectAll();
        euserpw->setFocus();
        return;
    }
    // The record is filled only on a match; Login reset it before the dialog opened.
    m_user.loggedIn = true;
    m_user.userName = name;
    m_user.fullName = row->fullName;
    m_user.userAdmin = row->userAdmin;
    m_user.optionsAdmin = row->optionsAdmin;
    accept();
}

bool Login(QWidget* owner, SqlConnection& programDb, TDataFile& dat, TUserRec& user)
{
    // The reset keeps rights from an earlier login from carrying over.
    user = TUserRec();
    user.loginRequired = ReadLoginSwitch(dat);
    if (!user.loginRequired) {
        // With the switch off, everyone counts as logged in with both admin rights, and no dialog
        // is shown.
        user.loggedIn = true;
        user.userAdmin = true;
        user.optionsAdmin = true;
        return true;
    }
    TFlogin dlg(programDb, user, owner);
    // The exec result is not used: success is read from user.loggedIn, which only tryLogin sets,
    // so closing the dialog yields false.
    dlg.exec();
    return user.loggedIn;
}

// --- user editor -------------------------------------------------------------------------------

TFuser::TFuser(SqlConnection& programDb, qint64 userId, QWidget* parent)
    : QDialog(parent), m_db(programDb), m_userId(userId)
{
    setObjectName(QStringLiteral("fuser"));
    setWindowTitle(QStringLiteral("Felhasználó"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setVerticalSpacing(10);
    eusernev = NewEdit(this, "eusernev", 50, true, false);
    eteljes = NewEdit(this, "eteljes", 80, false, false);
    euserpw = NewEdit(this, "euserpw", 50, true, true);
    euserpwm = NewEdit(this, "euserpwm", 50, true, true);
    grid->addWidget(NewLabel(this, "lusernev", QStringLiteral("Név:"), eusernev), 0, 0);
    grid->addWidget(eusernev, 0, 1);
    grid->addWidget(NewLabel(this, "lteljes", QStringLiteral("Teljes név:"), eteljes), 1, 0);
    grid->addWidget(eteljes, 1, 1);
    grid->addWidget(NewLabel(this, "luserpw", QStringLiteral("Jelszó:"), euserpw), 2, 0);
    grid->addWidget(euserpw, 2, 1);
    luserpwm = NewLabel(this, "luserpwm", QStringLiteral("Jelszó ismét:"), euserpwm);
    grid->addWidget(luserpwm, 3, 0);
    grid->addWidget(euserpwm, 3, 1);
    lblpwe = NewMessageLabel(this, "lblpwe");
    grid->addWidget(lblpwe, 4, 0, 1, 2);
    chkuadmin = new QCheckBox(QStringLiteral("Felhasználók  adminisztrálása"), this);
    chkuadmin->setObjectName(QStringLiteral("chkuadmin"));
    chkuopcio = new QCheckBox(QStringLiteral("Opciók adminisztrálása"), this);
    chkuopcio->setObjectName(QStringLiteral("chkuopcio"));
    chkuaktiv = new QCheckBox(QStringLiteral("Aktív"), this);
    chkuaktiv->setObjectName(QStringLiteral("chkuaktiv"));
    grid->addWidget(chkuadmin, 5, 1);
    grid->addWidget(chkuopcio, 6, 1);
    grid->addWidget(chkuaktiv, 7, 1);
    auto* buttons = new QHBoxLayout;
    btnok = NewButton(this, "btnok", QStringLiteral("OK"));
    btnvissza = NewButton(this, "btnvissza", QStringLiteral("Vissza"));
    buttons->addStretch();
    buttons->addWidget(btnok);
    buttons->addWidget(btnvissza);
    grid->addLayout(buttons, 8, 0, 1, 2);
    btnok->setDefault(true);

    connect(btnok, &QPushButton::clicked, this, Logged(btnok, [this] { confirm(); }));
    connect(btnvissza, &QPushButton::clicked, this, &QDialog::reject);
    // Both the confirmation field and its label are revealed once a password is typed.
    new PasswordPairCheck(euserpw, euserpwm, lblpwe, btnok, {euserpwm, luserpwm}, this);
    FinishDialog(this, QStringLiteral("fuser"), kUserWindowPointSize);

    // A new user (id 0) starts as active. When LoadUser finds nothing for an id, the fields stay
    // empty.
    if (userId == 0) {
        chkuaktiv->setChecked(true);
    } else if (const auto u = LoadUser(m_db, userId)) {
        eusernev->setText(u->name);
        eteljes->setText(u->fullName);
        chkuadmin->setChecked(u->userAdmin);
        chkuopcio->setChecked(u->optionsAdmin);
        chkuaktiv->setChecked(u->active);
    }
    // These stay hidden until the pair check sees a non-empty password.
    lblpwe->hide();
    euserpwm->hide();
    luserpwm->hide();
}

UserData TFuser::user() const
{
    UserData u;
    u.name = eusernev->text();
    u.fullName = eteljes->text();
    u.userAdmin = chkuadmin->isChecked();
    u.optionsAdmin = chkuopcio->isChecked();
    u.active = chkuaktiv->isChecked();
    return u;
}

void TFuser::confirm()
{
    const UserData u = user();
    const UserRefusal refusal = CheckUser(m_db, m_userId, u);
    if (refusal != UserRefusal::None) {
        const UserRefusalText text = RefusalText(refusal);
        // The trimmed name is filled into the refusal text.
        ShowMessage(lblpwe, FormatText(Translate(text.key, text.hungarian), {u.name.trimmed()}));
        return;
    }
    // Only a passing CheckUser sets this, and save writes nothing without it.
    m_confirmed = true;
    accept();
}

qint64 TFuser::save()
{
    if (!m_confirmed)
        return 0;
    std::optional<QString> password;
    // An empty password field passes no password to SaveUser.
    if (!euserpw->text().isEmpty())
        password = euserpw->text();
    // For a new user the id 0 is replaced by the id SaveUser returns.
    m_userId = SaveUser(m_db, m_userId, user(), password);
    return m_userId;
}

std::optional<qint64> EditUser(QWidget* parent, SqlConnection& programDb, qint64 userId)
{
    TFuser dlg(programDb, userId, parent);
    dlg.exec();
    // A cancelled editor yields no value; a confirmed one yields the id from save.
    if (!dlg.confirmed())
        return std::nullopt;
    return dlg.save();
}

// --- password change ----------------------------------------------------------------------------

TFChPW::TFChPW(SqlConnection& programDb, const QString& userName, QWidget* owner)
    : QDialog(owner), m_db(programDb), m_userName(userName)
{
    setObjectName(QStringLiteral("fchpw"));
    setWindowTitle(QStringLiteral("Jelszó megváltoztatása"));
    setModal(true);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setVerticalSpacing(10);
    // The "%s" in this default is replaced by the user name in the translated heading below.
    lblcim = NewLabel(this, "lblcim", QStringLiteral("%sfelhasználó jelszavának megváltoztatása"));
    QFont f = lblcim->font();
    f.setBold(true);
    lblcim->setFont(f);
    grid->addWidget(lblcim, 0, 0, 1, 2);
    eold = NewEdit(this, "eold", 50, true, true);
    euserpw = NewEdit(this, "euserpw", 50, true, true);
    euserpwm = NewEdit(this, "euserpwm", 50, true, true);
    grid->addWidget(NewLabel(this, "lold", QStringLiteral("adja meg régi jelszavát:"), eold), 1, 0);
    grid->addWidget(eold, 1, 1);
    grid->addWidget(NewLabel(this, "luserpw", QStringLiteral("majd írja be az újat:"), euserpw), 2, 0);
    grid->addWidget(euserpw, 2, 1);
    grid->addWidget(NewLabel(this, "luserpwm", QStringLiteral("ismét írja be az új jelszót:"), euserpwm),
                    3, 0);
    grid->addWidget(euserpwm, 3, 1);
    lble = NewMessageLabel(this, "lble");
    grid->addWidget(lble, 4, 0, 1, 2);
    btnok = NewButton(this, "btnok", QStringLiteral("OK"));
    btnok->setDefault(true);
    grid->addWidget(btnok, 5, 0, 1, 2, Qt::AlignHCenter);

    connect(btnok, &QPushButton::clicked, this, Logged(btnok, [this] { change(); }));
    // No widgets are passed to reveal, so the confirmation field is visible from the start.
    new PasswordPairCheck(euserpw, euserpwm, lble, btnok, {}, this);
    FinishDialog(this, QStringLiteral("fchpw"), kUserWindowPointSize);
    QString heading = Translate(QStringLiteral("fchpw.lblcim"));
    heading.replace(QStringLiteral("%s"), userName);
    lblcim->setText(heading);
    lble->hide();
}

void TFChPW::change()
{
    // A refused change shows m.oldpw and disables OK. Retyping only the old password leaves OK
    // disabled; a change to a new-password field or leaving it runs the pair check again.
    if (!ChangePassword(m_db, m_userName, eold->text(), euserpw->text())) {
        ShowMessage(lble, Translate(QStringLiteral("m.oldpw")));
        btnok->setEnabled(false);
        return;
    }
    accept();
}

} // namespace zorb
