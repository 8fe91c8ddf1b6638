// The options page's own tabs on a real program database: the options of a section with
// their descriptions and changed values in bold, the definable fields as they are stored,
// and the personal settings of the ticket printout.

#include "options/optionspages.h"

#include "core/optionrows.h"
#include "core/params.h"
#include "core/sqlkit.h"
#include "support/sqlkit_fixture.h"
#include "support/testutil.h"

#include <QComboBox>
#include <QLabel>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

using namespace zorb;

namespace {

TEST(OptionSections, PrefixOfTheChosenSectionOrPrg)
{
    struct Case
    {
        const char* prefixes;
        int index;
        const char* prefix;
    } cases[] = {{"prg|sys|meres", 2, "meres"}, {"|sys", 0, "prg"}, {"prg|sys", 7, "prg"}, {"", 0, "prg"}, {"a| b ", 1, "b"}};
    // Entries are split at "|" and trimmed ("a| b " at 1 gives "b"); an empty entry, an index past
    // the end or an empty string all fall back to "prg".
    for (const Case& c : cases)
        EXPECT_EQ(OptionSectionPrefix(QString::fromLatin1(c.prefixes), c.index), QString::fromLatin1(c.prefix)) << c.prefixes;
}

TEST(OptionSigners, NewNameFirstAndTheListStaysBelowAHundredCharacters)
{
    // The new name goes first and the earlier ones keep their order.
    EXPECT_EQ(SignersAfterChoice({QStringLiteral("Kiss Péter"), QStringLiteral("Nagy Anna")}, QStringLiteral("Tóth Ede")),
              (QStringList{QStringLiteral("Tóth Ede"), QStringLiteral("Kiss Péter"), QStringLiteral("Nagy Anna")}));
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("Aláíró %1").arg(i, 2, 10, QLatin1Char('0')); // 10 characters each
    const QStringList kept = SignersAfterChoice(many, QStringLiteral("Új"));
    EXPECT_EQ(kept.first(), QStringLiteral("Új"));
    // The joined text without the last name stays under 100, and the last name of the original
    // list is dropped, so the list is cut from its end.
    EXPECT_LT(SignersText(kept).size(), 100 + 11);
    EXPECT_LT(SignersText(kept.mid(0, kept.size() - 1)).size() + kept.last().size(), 100);
    EXPECT_FALSE(kept.contains(many.last()));
    // "12x30" round-trips unchanged, and "CXT" parses as centred.
    EXPECT_EQ(LogoPositionText(ParseLogoPosition(QStringLiteral("12x30"))), QStringLiteral("12x30"));
    EXPECT_TRUE(ParseLogoPosition(QStringLiteral("CXT")).centred);
}

// ToolkitTest supplies conn and tmp. The program and weighing databases are the same connection,
// and ask records each question and returns answer, so a test picks the button pressed.
class OptionsPages : public sqlkittest::ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // Nothing is set up when the toolkit test skipped, for example without a server.
        if (IsSkipped())
            return;
        testutil::RunSqlSource(conn.db(), QStringLiteral("core/sql/zorb-params.sql"));
        params = LoadParams(conn, conn, IniFile(), tmp->dir());
        services.programDb = &conn;
        services.weighingDb = &conn;
        services.params = params.get();
        services.languageCode = QStringLiteral("hu");
        services.ask = [this](QWidget*, const QString& caption, const QString& text, const QString& buttons, int, int) {
            questions << caption + QStringLiteral(" / ") + text + QStringLiteral(" / ") + buttons;
            return answer;
        };
        services.listFieldNames = [] { return QStringList{QStringLiteral("MERLEGID"), QStringLiteral("FRSZ"), QStringLiteral("mjegyid")}; };
    }

    QString Stored(const QString& key) { return ReadStateValue(conn, key); }
    QString Option(const QString& key)
    {
        // Reads TPAR directly, so the checks see what was written rather than what the page holds.
        return SingleValue(conn, {QStringLiteral("SELECT ERTEK FROM TPAR WHERE KOD = ?"), {key}}).toString();
    }

    std::unique_ptr<ParamStore> params;
    OptionsServices services;
    QStringList questions;
    int answer = 1;
};

TEST_P(OptionsPages, SectionShowsItsOptionsAndChangedValuesInBold)
{
    TOptParams page(services);
    page.Open();
    // The section index is the position of "meres" in sys.szekcio's list of prefixes.
    const QStringList prefixes = params->readText(QStringLiteral("sys.szekcio")).split(QLatin1Char('|'));
    const int meres = int(prefixes.indexOf(QStringLiteral("meres")));
    ASSERT_GE(meres, 0);
    page.ShowSection(meres);
    ASSERT_GT(page.grpar->rowCount(), 0);
    int row = -1;
    for (int r = 0; r < page.grpar->rowCount(); ++r) {
        // Every row of the section belongs to its prefix.
        EXPECT_TRUE(page.grpar->item(r, 0)->text().startsWith(QLatin1String("meres")));
        if (page.grpar->item(r, 0)->text() == QLatin1String("meres.atlagvar"))
            row = r;
    }
    ASSERT_GE(row, 0);
    // Column 2 holds the description; a value at its default is not bold.
    EXPECT_FALSE(page.grpar->item(row, 2)->text().isEmpty()); // the description
    EXPECT_FALSE(page.grpar->item(row, 1)->font().bold());

    // Editing the cell writes the option at once, marks it bold and marks the page changed.
    page.grpar->item(row, 1)->setText(QStringLiteral("2500"));
    EXPECT_EQ(Option(QStringLiteral("meres.atlagvar")), QStringLiteral("2500"));
    EXPECT_TRUE(page.grpar->item(row, 1)->font().bold());
    EXPECT_TRUE(page.changed());
    page.grpar->setCurrentCell(row, 1);
    // SetDefault writes back the default kept in the cell's UserRole and clears the bold.
    page.SetDefault();
    EXPECT_EQ(Option(QStringLiteral("meres.atlagvar")), page.grpar->item(row, 1)->data(Qt::UserRole).toString());
    EXPECT_FALSE(page.grpar->item(row, 1)->font().bold());

    // A value equal to its default in other letter case is no change.
    ASSERT_TRUE(WriteOptionValue(conn, QStringLiteral("sys.szekcio"), params->readText(QStringLiteral("sys.szekcio")).toUpper()));
    page.ShowSection(int(prefixes.indexOf(QStringLiteral("sys"))));
    for (int r = 0; r < page.grpar->rowCount(); ++r) {
        if (page.grpar->item(r, 0)->text() == QLatin1String("sys.szekcio")) {
            EXPECT_FALSE(page.grpar->item(r, 1)->font().bold());
        }
    }
    // Nothing is ever added here.
    EXPECT_FALSE(WriteOptionValue(conn, QStringLiteral("nincs.ilyen"), QStringLiteral("1")));
}

TEST_P(OptionsPages, DefinableFieldsAreStoredAsTypedWithTheirDefaults)
{
    // One Choice field with the values A and B.
    StoreMezodefs(conn, {{QStringLiteral("fajta"), QStringLiteral("Fajta"), MezodefKind::Choice, 20,
                          {QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("K")}});
    TOptFields page(services);
    page.show();
    page.Fill();
    // The stored field plus one empty row for a new one.
    ASSERT_EQ(page.sg->rowCount(), 2);
    EXPECT_EQ(page.sg->item(0, 2)->text(), page.kindText(MezodefKind::Choice));
    page.sg->item(1, 0)->setText(QStringLiteral("Szín kód"));
    page.sg->item(1, 2)->setText(page.kindText(MezodefKind::CodeList));
    page.sg->item(1, 5)->setText(QStringLiteral("kn"));
    ASSERT_TRUE(page.Store());
    EXPECT_EQ(Stored(QStringLiteral("defcount")), QStringLiteral("2"));
    // Choice is stored as "V" and CodeList as "L". "Szín kód" becomes the name "szinkod" and, with
    // no title typed, the title as well; the width defaults to 50 and "kn" is stored as "KN".
    EXPECT_EQ(Stored(QStringLiteral("def00")), QStringLiteral("fajta|Fajta|V|20|A,B|K|"));
    EXPECT_EQ(Stored(QStringLiteral("def01")), QStringLiteral("szinkod|szinkod|L|50||KN|"));
    // Passes when the last question is the save message or there was only one question.
    EXPECT_TRUE(questions.last().contains(QStringLiteral("deffieldsavesucc")) || questions.size() == 1);
}

TEST_P(OptionsPages, RemovingAFieldAsksAndTheThirdAnswerBringsItBack)
{
    StoreMezodefs(conn, {{QStringLiteral("fajta"), QStringLiteral("Fajta"), MezodefKind::FreeText, 20, {}, {}},
                         {QStringLiteral("silo"), QStringLiteral("Siló"), MezodefKind::FreeText, 5, {}, {}}});
    TOptFields page(services);
    page.show();
    page.Fill();
    // An emptied name marks the row for removal, which Store asks about first.
    page.sg->item(1, 0)->setText(QString()); // the silo row goes
    // Answer 3 refuses, and the page is filled again from storage.
    answer = 3;
    EXPECT_FALSE(page.Store());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().contains(QStringLiteral("Siló (silo)")));
    EXPECT_EQ(page.sg->item(1, 0)->text(), QStringLiteral("silo")); // refilled
    EXPECT_EQ(Stored(QStringLiteral("defcount")), QStringLiteral("2"));

    page.sg->item(1, 0)->setText(QString());
    // Answer 2 also refuses without a refill; only answer 1 removes the field, leaving a count of
    // 1.
    answer = 2;
    EXPECT_FALSE(page.Store());
    EXPECT_EQ(Stored(QStringLiteral("defcount")), QStringLiteral("2"));
    answer = 1;
    EXPECT_TRUE(page.Store());
    EXPECT_EQ(Stored(QStringLiteral("defcount")), QStringLiteral("1"));
}

TEST_P(OptionsPages, ANameTheListUsesIsRefused)
{
    TOptFields page(services);
    page.show();
    page.Fill();
    page.sg->setCurrentCell(0, 0);
    // "Frsz" matches FRSZ, a field name the list uses, regardless of letter case.
    page.sg->item(0, 0)->setText(QStringLiteral("Frsz"));
    // Leaving the cell asks the question once.
    page.sg->setCurrentCell(0, 1);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().contains(QStringLiteral("Frsz")));
    // The cursor is put back on the refused cell after the event, so the test waits for it.
    EXPECT_TRUE(testutil::waitFor([&] { return page.sg->currentRow() == 0 && page.sg->currentColumn() == 0; }, 2000));
    EXPECT_FALSE(page.Store()); // still refused
    page.sg->item(0, 0)->setText(QStringLiteral("rendszam2"));
    EXPECT_TRUE(page.Store());
}

TEST_P(OptionsPages, PersonalSettingsAreWrittenWhenThePageIsLeft)
{
    // Two stored signers, so the combo offers two.
    WriteParam(conn, params.get(), QStringLiteral("mjegy.alairok"), QStringLiteral("Kiss Péter|Nagy Anna|"), QString());
    TOptPersonal page(services);
    EXPECT_EQ(page.cbalairok->count(), 2);
    page.cbalairok->setEditText(QStringLiteral("Tóth Ede"));
    page.rblogopos->setChecked(true);
    page.elogoposx->setValue(12);
    page.elogoposy->setValue(30);
    page.elogoszel->setValue(45);
    // Save writes the typed signer, puts it first in the list, and stores the position as "xxy"
    // text along with the width.
    page.Save();
    EXPECT_EQ(Option(QStringLiteral("mjegy.alairo")), QStringLiteral("Tóth Ede"));
    EXPECT_EQ(Option(QStringLiteral("mjegy.alairok")), QStringLiteral("Tóth Ede|Kiss Péter|Nagy Anna|"));
    EXPECT_EQ(Option(QStringLiteral("mjegy.logopoz")), QStringLiteral("12x30"));
    EXPECT_EQ(Option(QStringLiteral("mjegy.logoszel")), QStringLiteral("45"));

    // A PNG logo is taken and shown.
    const QString logo = QDir(tmp->dir()).filePath(QStringLiteral("logo.png"));
    // A small PNG in the test's own temporary directory.
    QPixmap pm(40, 20);
    pm.fill(Qt::darkGreen);
    ASSERT_TRUE(pm.save(logo));
    // SetLogo stores the path and shows the picture.
    page.SetLogo(logo);
    EXPECT_EQ(Option(QStringLiteral("mjegy.logonev")), logo);
    EXPECT_FALSE(page.imlogo->pixmap().isNull());
}

// Run against the embedded target only.
INSTANTIATE_TEST_SUITE_P(Targets, OptionsPages, ::testing::Values(fbtest::Target::Embedded), sqlkittest::TargetParamName);

} // namespace
