// The ticket list page as the operator uses it: search, a picked lookup searched by key and
// typing over it by name, the totals in their labels, a title click sorting, reset.

#include "ticketpages/ticketlistpage.h"

#include "ticketpages/filtermore.h"

#include "common/textformat.h"
#include "core/language.h"
#include "support/fbtestdb.h"
#include "support/sqlsource.h"
#include "support/ticketfixture.h"
#include "widgets/dbgrid.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDateTimeEdit>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zorb;
using namespace tickettest;

namespace {

class TicketListPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tmp = std::make_unique<fbtest::TempDatabase>(fbtest::Target::Embedded);
        tmp->create(conn.db());
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/merleg.sql"));
        env.db = &conn;
        env.fields = ParseMezodefs(
            {QStringLiteral("fajta|Fajta|V|20|Alföld 90,Mv Kolo|K|"), QStringLiteral("szin|Szín||10|||")});
        const QDateTime now = QDateTime::currentDateTime();
        const int wheat = Exec(
            "INSERT INTO TCIKK (CIKKNEV, MEGYS, AKTIV) VALUES ('Búza', 't', 1) RETURNING CIKKID");
        const int corn = Exec(
            "INSERT INTO TCIKK (CIKKNEV, MEGYS, AKTIV) VALUES ('Kukorica', 't', 1) RETURNING CIKKID");
        kovacs = Exec(
            "INSERT INTO TPARTNER (PARTNERNEV, AKTIV) VALUES ('Kovács Kft.', 1) RETURNING PARTNERID");
        const int kovacsne = Exec(
            "INSERT INTO TPARTNER (PARTNERNEV, AKTIV) VALUES ('Kovácsné', 1) RETURNING PARTNERID");
        struct T
        {
            int cikk, partner;
            const char* type;
            int netto;
            int daysAgo;
        };
        for (const T& t : {T{wheat, kovacs, "B", 10000, 1}, T{corn, kovacs, "K", 3000, 2},
                           T{wheat, kovacsne, "X", 500, 3}, T{corn, kovacsne, "B", 7000, 4}}) {
            testutil::ExecSql(
                conn,
                QStringLiteral("INSERT INTO TMERLEG (FLAG, MEV, MSRSZ, CIKK, PARTNER, MNEMTIPUS, NETTO, "
                               "TISZTA, CRIDO, PRINTIDO, DEF) VALUES ('C', 2024, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {++number, t.cikk, t.partner, QString::fromLatin1(t.type), t.netto, t.netto,
                 now.addDays(-t.daysAgo), now.addDays(-t.daysAgo),
                 t.netto == 3000 ? QStringLiteral("szin=piros|fajta=Mv Kolo|") : QString()});
        }
        services.lookup = [this](QWidget*, ListLookup kind, const QString&) -> std::optional<LookupPick> {
            lookedUp << kind;
            return picked;
        };
        services.requeried = [this] { ++requeries; };
    }
    void TearDown() override
    {
        page.reset();
        conn.close();
    }
    int Exec(const char* sql) { return int(testutil::ExecSql(conn, QString::fromUtf8(sql))); }

    void MakePage()
    {
        page = std::make_unique<TTicketListPage>(env, services);
        page->resize(1100, 600);
        page->show();
        // closed tickets of the last month
        page->rgtipus->findChildren<QRadioButton*>().at(1)->click();
    }
    QString SumText() const { return page->lsumnetto->text().trimmed(); }

    std::unique_ptr<fbtest::TempDatabase> tmp;
    SqlConnection conn;
    TicketEnv env;
    TicketListServices services;
    std::optional<LookupPick> picked;
    QList<ListLookup> lookedUp;
    std::unique_ptr<TTicketListPage> page;
    int kovacs = 0, number = 0, requeries = 0;
};

TEST_F(TicketListPageTest, SearchListsTheTicketsWithTheirTotals)
{
    MakePage();
    EXPECT_EQ(requeries, 1); // the idle watch starts again after every re-query
    EXPECT_EQ(page->dataset().rowCount(), 4);
    // 10000 - 3000 + 500 + 7000
    EXPECT_EQ(page->totals().netto, 14500);
    EXPECT_TRUE(SumText().contains(QStringLiteral("14")) && SumText().contains(QStringLiteral("500")))
        << SumText().toStdString();
    // Open tickets are dated by CRIDO, closed ones by PRINTIDO.
    EXPECT_EQ(page->dataset().columnOfField(QStringLiteral("CRIDO")), -1);
    EXPECT_GE(page->dataset().columnOfField(QStringLiteral("PRINTIDO")), 0);
}

// The balance alone reads like the sum of the net column: what came in (incoming and
// foreign) and what went out stand beside it, each by its name; an open ticket weighed only
// once adds nothing (it has no net yet).
TEST_F(TicketListPageTest, TotalsShowInOutAndTheBalanceEachLabelled)
{
    env.options.cropDrying.on = true;
    MakePage();
    page->resize(1366, 700);
    auto text = [](QLabel* l) { return l->text().trimmed(); };
    EXPECT_EQ(text(page->lsumnettobe), FormatText(QStringLiteral("Nettó be: %.0n kg"), {17500.0}));
    EXPECT_EQ(text(page->lsumnettoki), FormatText(QStringLiteral("Nettó ki: %.0n kg"), {3000.0}));
    EXPECT_EQ(text(page->lsumnetto), FormatText(QStringLiteral("Egyenleg (be – ki): %.0n kg"), {14500.0}));
    EXPECT_TRUE(page->lsumnettobe->toolTip().contains(QStringLiteral("idegen")));
    QTest::qWait(50);
    if (const QString out = qEnvironmentVariable("ZORB_SHOT_DIR"); !out.isEmpty())
        page->grab().save(QDir(out).filePath(QStringLiteral("ticketlist-totals.png")));
    // Every label is whole on a 1366 pixel wide screen.
    for (QLabel* l : {page->lsumnettobe, page->lsumnettoki, page->lsumnetto, page->lsumtiszta})
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->objectName().toStdString();

    // The open list: a ticket with gross and tare counts, one with the gross only does not.
    testutil::ExecSql(conn, QStringLiteral("INSERT INTO TMERLEG (FLAG, MNEMTIPUS, BTTO, TARA, NETTO, CRIDO) "
                                           "VALUES ('', 'B', 30000, 10000, 20000, ?)"),
                      {QDateTime::currentDateTime().addSecs(-60)});
    testutil::ExecSql(conn, QStringLiteral("INSERT INTO TMERLEG (FLAG, MNEMTIPUS, BTTO, TARA, NETTO, CRIDO) "
                                           "VALUES ('', 'B', 40000, 0, 40000, ?)"),
                      {QDateTime::currentDateTime().addSecs(-60)});
    page->selectListType(0);
    EXPECT_EQ(page->dataset().rowCount(), 2);
    EXPECT_EQ(page->totals().nettoIn, 20000);
    EXPECT_EQ(page->totals().netto, 20000);
    EXPECT_EQ(text(page->lsumnetto), FormatText(QStringLiteral("Egyenleg (be – ki): %.0n kg"), {20000.0}));
}

TEST_F(TicketListPageTest, PickedPartnerIsSearchedByKeyTypingReturnsToTheName)
{
    MakePage();
    picked = LookupPick{kovacs, QStringLiteral("Kovács Kft.")};
    page->lmpartner->click();
    EXPECT_EQ(lookedUp, QList<ListLookup>{ListLookup::Partner});
    EXPECT_EQ(page->empartner->text(), QStringLiteral("Kovács Kft."));
    page->btnfilter->click();
    EXPECT_EQ(page->dataset().rowCount(), 2);
    EXPECT_EQ(page->totals().netto, 7000);
    EXPECT_EQ(page->conditions().list.params.last(), QVariant(kovacs));

    // Typing "Kov" after the pick: both partners beginning with it.
    page->empartner->clear();
    QTest::keyClicks(page->empartner, QStringLiteral("Kov"));
    QTest::keyClick(page->empartner, Qt::Key_Return);
    EXPECT_EQ(page->dataset().rowCount(), 4);
    EXPECT_EQ(page->conditions().list.params.last(), QVariant(QStringLiteral("Kov%")));

    page->btnfilternull->click();
    EXPECT_TRUE(page->empartner->text().isEmpty());
    EXPECT_EQ(page->dataset().rowCount(), 4);
}

TEST_F(TicketListPageTest, SearchableDefinableFieldHasItsOwnFilterControl)
{
    MakePage();
    auto* choice = page->findChild<QComboBox*>(QStringLiteral("cmjfajta"));
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("lmjfajta"))->text(), QStringLiteral("Fajta:"));
    EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("emjszin")), nullptr); // not searchable
    choice->setCurrentIndex(choice->findText(QStringLiteral("Mv Kolo")));
    page->btnfilter->click();
    ASSERT_EQ(page->dataset().rowCount(), 1);
    EXPECT_EQ(page->dataset().value(0, QStringLiteral("NETTO")).toInt(), 3000);
    EXPECT_EQ(page->PrtSzukitesiFeltetelek(), QStringLiteral("ll.szuro Fajta: Mv Kolo"));
    page->btnfilternull->click();
    EXPECT_EQ(choice->currentText(), QString());
    EXPECT_EQ(page->dataset().rowCount(), 4);
}

// The fourth searchable field and later ones wait on the hidden panel; the window of more
// conditions shows copies of them and hands their values back.
TEST_F(TicketListPageTest, FieldsBeyondTheThirdAreSearchedFromTheWindowOfMoreConditions)
{
    env.fields = ParseMezodefs({QStringLiteral("fajta|Fajta|V|20|Alföld 90,Mv Kolo|K|"),
                                QStringLiteral("silo|Siló||5||K|"), QStringLiteral("tabla|Tábla||5||K|"),
                                QStringLiteral("szin|Szín||10||K|")});
    MakePage();
    ASSERT_NE(page->pnFilterMore, nullptr);
    EXPECT_FALSE(page->pnFilterMore->isVisible());
    auto* szin = page->pnFilterMore->findChild<QLineEdit*>(QStringLiteral("emjszin"));
    ASSERT_NE(szin, nullptr); // the fourth
    EXPECT_EQ(page->pnFilterMore->findChild<QLineEdit*>(QStringLiteral("emjtabla")), nullptr);
    EXPECT_TRUE(page->btnfiltermore->isVisibleTo(page.get()));

    // The window's copy of the field takes the value and gives it back.
    TfFilterMore window(QDateTime::currentDateTime(), QDateTime::currentDateTime(), QString(), false, nullptr,
                        {FilterMoreField{QStringLiteral("emjszin"), QStringLiteral("Szín"), {}, false, 10, QString()}});
    auto* copy = window.findChild<QLineEdit*>(QStringLiteral("emjszin"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->maxLength(), 10);
    copy->setText(QStringLiteral("piros"));
    ASSERT_EQ(window.fields().size(), 1);
    EXPECT_EQ(window.fields().first().value, QStringLiteral("piros"));

    // The hidden control's value is searched like the others.
    szin->setText(QStringLiteral("piros"));
    page->btnfilter->click();
    ASSERT_EQ(page->dataset().rowCount(), 1);
    EXPECT_EQ(page->dataset().value(0, QStringLiteral("NETTO")).toInt(), 3000);
}

// A code-list field's caption is a flat button: it picks a code of the field's own list
// into the edit, which is then searched like typed text; reset forgets the pick. Its copy in
// the window of more conditions picks the same way.
TEST_F(TicketListPageTest, CodeListButtonPicksACodeOfTheFieldsListIntoItsEdit)
{
    env.fields = ParseMezodefs({QStringLiteral("szin|Szín|L|10||K|"), QStringLiteral("silo|Siló||5||K|"),
                                QStringLiteral("tabla|Tábla||5||K|"), QStringLiteral("fajta|Fajta|L|20||K|")});
    QStringList asked;
    services.lookupCode = [&asked](QWidget*, const QString& field, const QString& title) {
        asked << field + QLatin1Char('/') + title;
        return std::optional<LookupPick>(LookupPick{field == QLatin1String("szin") ? 7 : 9, QStringLiteral("piros")});
    };
    MakePage();
    auto* button = page->findChild<QPushButton*>(QStringLiteral("lmjszin"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isFlat());
    EXPECT_EQ(button->text(), QStringLiteral("Szín:"));
    auto* edit = page->findChild<QLineEdit*>(QStringLiteral("emjszin"));
    ASSERT_NE(edit, nullptr);
    button->click();
    EXPECT_EQ(asked, QStringList{QStringLiteral("szin/Szín:")});
    EXPECT_EQ(edit->text(), QStringLiteral("piros"));
    page->btnfilter->click();
    ASSERT_EQ(page->dataset().rowCount(), 1);
    EXPECT_EQ(page->dataset().value(0, QStringLiteral("NETTO")).toInt(), 3000);
    EXPECT_EQ(page->PrtSzukitesiFeltetelek(), QStringLiteral("ll.szuro Szín: piros"));
    page->btnfilternull->click();
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(page->dataset().rowCount(), 4);

    // The fourth field waits on the hidden panel; the window's copy of its button picks too.
    TfFilterMore window(QDateTime::currentDateTime(), QDateTime::currentDateTime(), QString(), false, nullptr,
                        {FilterMoreField{QStringLiteral("emjfajta"), QStringLiteral("Fajta"), {}, false, 20,
                                         QString(), true, 0}},
                        [](QWidget*, const QString& field, const QString&) {
                            return std::optional<std::pair<int, QString>>({field == QLatin1String("fajta") ? 9 : 0,
                                                                           QStringLiteral("Mv Kolo")});
                        });
    QPushButton* copyButton = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>())
        if (b->text() == QLatin1String("Fajta:"))
            copyButton = b;
    ASSERT_NE(copyButton, nullptr);
    copyButton->click();
    ASSERT_EQ(window.fields().size(), 1);
    EXPECT_EQ(window.fields().first().value, QStringLiteral("Mv Kolo"));
    EXPECT_EQ(window.fields().first().codeKey, 9);
}

TEST_F(TicketListPageTest, TitleClickSortsAndTheSameTitleAgainReverses)
{
    MakePage();
    const int netto = page->dataset().columnOfField(QStringLiteral("NETTO"));
    ASSERT_GE(netto, 0);
    auto nettoValues = [&] {
        QList<int> v;
        for (int r = 0; r < page->dataset().rowCount(); ++r)
            v << page->dataset().value(r, QStringLiteral("NETTO")).toInt();
        return v;
    };
    // The list keeps a window of rows; the cursor stays on its ticket through a re-sort.
    EXPECT_TRUE(page->dataset().isWindowed());
    page->dataset().setCurrentRow(1);
    const QVariant key = page->dataset().keyValue();
    const int kept = page->dataset().value(QStringLiteral("NETTO")).toInt();
    page->TitleClick(netto);
    EXPECT_EQ(nettoValues(), (QList<int>{500, 3000, 7000, 10000}));
    EXPECT_EQ(page->dataset().keyValue(), key);
    EXPECT_EQ(page->dataset().currentRow(), int(QList<int>({500, 3000, 7000, 10000}).indexOf(kept)));
    // The sort column's title is bold, the others are not.
    EXPECT_TRUE(page->dataset().headerData(netto, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(page->dataset().headerData(0, Qt::Horizontal, Qt::FontRole).value<QFont>().bold());
    page->TitleClick(netto);
    EXPECT_EQ(nettoValues(), (QList<int>{10000, 7000, 3000, 500}));
    // A calculated column does not sort.
    page->TitleClick(page->dataset().columnOfField(QStringLiteral("mjegyid")));
    EXPECT_EQ(nettoValues(), (QList<int>{10000, 7000, 3000, 500}));
}

TEST_F(TicketListPageTest, SeasonCumulationHeaderShowsThePreviousAndCumulatedNet)
{
    // Before the period: an incoming 4000, an outgoing 1500 and a foreign ticket, which the
    // previous net leaves out.
    const QDateTime old = QDateTime::currentDateTime().addMonths(-5);
    for (const auto& [type, netto] : {std::pair{"B", 4000}, {"K", 1500}, {"X", 900}})
        testutil::ExecSql(
            conn,
            QStringLiteral("INSERT INTO TMERLEG (FLAG, MEV, MSRSZ, MNEMTIPUS, NETTO, TISZTA, CRIDO, "
                           "PRINTIDO) VALUES ('C', 2023, ?, ?, ?, ?, ?, ?)"),
            {++number, QString::fromLatin1(type), netto, netto, old, old});
    testutil::ExecSql(conn, QStringLiteral("INSERT INTO VX (KOD, ERTEK) VALUES ('gongyoliteskezdete', ?)"),
                      {old.date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"))});
    env.options.list.seasonCumulation = true;
    QDate edited;
    services.editCumulation = [&](QWidget*, QDate& start) {
        edited = start;
        start = QDate::currentDate().addMonths(-1); // after the old tickets: nothing before
        return true;
    };
    MakePage();
    EXPECT_FALSE(page->pnListHeader->isHidden());
    EXPECT_EQ(page->totals().prevNetto, 2500);
    EXPECT_EQ(page->lPrevNetto->text(), QStringLiteral("   Előző nettó: 2 500 kg   "));
    // The header opens the start of the cumulation and the list is run again with it.
    QTest::mouseClick(page->lPrevNetto, Qt::LeftButton);
    EXPECT_EQ(edited, old.date().addDays(-1));
    EXPECT_EQ(page->totals().prevNetto, 0);
    EXPECT_EQ(page->totals().netto, 14500);
}

TEST(FilterMore, MidnightShownAsTheDaysEndDeliveryNoteInCapitalsOnlyWhenOffered)
{
    const QDateTime from(QDate(2024, 3, 1), QTime(6, 0)), to(QDate(2024, 3, 31), QTime(0, 0));
    TfFilterMore offered(from, to, QString(), true);
    EXPECT_EQ(offered.objectName(), QStringLiteral("ffilter"));
    EXPECT_EQ(offered.dtIg->dateTime(), QDateTime(QDate(2024, 3, 31), QTime(23, 59)));
    QTest::keyClicks(offered.eSzallIdc, QStringLiteral("sz-12/a"));
    EXPECT_EQ(offered.deliveryNote(), QStringLiteral("SZ-12/A"));

    TfFilterMore hidden(from, to, QStringLiteral("SZ-1"), false);
    EXPECT_TRUE(hidden.eSzallIdc->isHidden());
    EXPECT_EQ(hidden.deliveryNote(), QString());
}

} // namespace
