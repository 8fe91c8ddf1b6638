// A day at the scale house through the real main window: the station as the program puts it
// together (link, barrier, camera, list, editor, printing), an indicator played by
// indicatorsim on a pseudo-terminal with its position sensor and camera, and lorries driving
// on and off the scale. Each lorry gets a new ticket from the editor with its master rows
// picked by typing and its gross weighed there; on its way out the tare is weighed from the
// list, and the ticket is closed and printed to PDF. On the way: one ticket voided and
// cloned, one delivery note, one tare typed in by hand, the list filtered and its traffic
// list printed. Afterwards the numbers, the printouts, the photos and the ticket history
// are checked.
//
// The test acts as the operator does: from a timer in whatever event loop runs (a modal
// editor, a question, the preview), one step at a time, each step started from its own
// timer so that a window it opens runs its loop while the next steps go on.

#include "app/station.h"
#include "common/inifile.h"
#include "common/text.h"
#include "core/sqlkit.h"
#include "records/masterdata.h"
#include "reportwin/previewwindow.h"
#include "scale/barrier.h"
#include "scale/camera.h"
#include "scale/measure.h"
#include "scale/tserial.h"
#include "shell/mainwindow.h"
#include "support/pdftext.h"
#include "support/ptypair.h"
#include "support/sqlsource.h"
#include "support/station_fixture.h"
#include "ticketpages/ticketactions.h"
#include "ticketpages/ticketeditor.h"
#include "ticketpages/ticketlistpage.h"
#include "ui/translate.h"
#include "widgets/custommessage.h"
#include "widgets/dbgrid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace zorb;

namespace {

QString BuildTool(const char* name)
{
    return QDir(QStringLiteral(ZORB_BUILD_DIR)).filePath(QStringLiteral("app/%1").arg(QLatin1String(name)));
}

const int kLorries = 30;
// The loaded and the empty lorries of the indicator's script, in turn.
const int kLoaded[] = {23480, 18760, 31220};
const int kEmpty[] = {9180, 8420, 11960};
const int kStandMs = 1000; // stable in the weighing position

// One lorry standing on the scale for a while, with the position sensor (CTS) high.
QString Standing(int weight)
{
    return QStringLiteral("line CTS 1; ramp 0 %1 200ms; hold %1 unstable 150ms; hold %1 %2ms; line CTS 0; "
                          "ramp %1 0 200ms; hold 0 150ms; ")
        .arg(weight)
        .arg(kStandMs);
}

// The operator: steps run one after another from a timer; each waits until it can be done.
class Operator : public QObject
{
public:
    struct Step
    {
        QString name;
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // An answer to a question whose caption is expected next: the button to press.
    struct Answer
    {
        QString caption;
        int button;
    };

    std::deque<Step> steps;
    std::deque<Answer> answers;
    QStringList failures;
    QStringList previewPdfs; // what the next previews are saved as
    QStringList savedPdfs;
    int weighingDialogs = 0; // weighing dialogs that had to be shown
    bool finished = false;
    std::function<QString()> describe; // the scale's state, for a failure

    Operator()
    {
        m_tick.setInterval(20);
        connect(&m_tick, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        m_since.start();
        m_tick.start();
    }
    void add(const QString& name, std::function<bool()> ready, std::function<void()> act)
    {
        steps.push_back({name, std::move(ready), std::move(act)});
    }
    void add(const QString& name, std::function<void()> act)
    {
        add(name, [this] { return idle(); }, std::move(act));
    }
    // No window open and no step still at work (a weighing, a question, a printout it
    // started has come back).
    bool idle() const { return QApplication::activeModalWidget() == nullptr && m_acting == 0; }
    // Ends the day: the open windows are closed one by one (each one's loop has to end
    // before the test can go on), then it is finished.
    void fail(const QString& what)
    {
        QStringList waiting;
        for (const Answer& a : answers)
            waiting << a.caption;
        failures << what + QStringLiteral(" (questions still expected: %1; printouts still expected: %2; %3)")
                               .arg(waiting.join(QStringLiteral(", ")), previewPdfs.join(QStringLiteral(", ")),
                                    describe ? describe() : QString());
        steps.clear();
        m_aborting = true;
    }

private:
    void tick()
    {
        if (finished)
            return;
        if (m_aborting) {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                if (auto* box = qobject_cast<TCustomMessage*>(modal))
                    box->CloseByProgram(box->escapeAnswer());
                else if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->done(QDialog::Rejected);
                else
                    modal->close();
                return;
            }
            finished = true;
            m_tick.stop();
            return;
        }
        if (handleWindows())
            return;
        if (steps.empty()) {
            if (!QApplication::activeModalWidget()) {
                finished = true;
                m_tick.stop();
            }
            return;
        }
        Step& s = steps.front();
        if (!s.ready()) {
            if (m_since.elapsed() > 30000)
                fail(QStringLiteral("step \"%1\" never became possible").arg(s.name));
            return;
        }
        auto act = std::move(s.act);
        steps.pop_front();
        m_since.restart();
        // A window that the step opens runs its own loop; this timer goes on in it.
        QTimer::singleShot(0, this, [this, act] {
            ++m_acting;
            act();
            --m_acting;
        });
    }

    // Questions, messages and previews that the steps lead to.
    bool handleWindows()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || m_busy.contains(modal))
            return false;
        if (auto* preview = qobject_cast<TFormMyPreview*>(modal)) {
            if (previewPdfs.isEmpty()) {
                fail(QStringLiteral("unexpected printout: ") + preview->windowTitle());
                preview->close();
                return true;
            }
            const QString pdf = previewPdfs.takeFirst();
            preview->saveAs(pdf);
            savedPdfs << pdf;
            preview->close();
            return true;
        }
        if (auto* box = qobject_cast<TCustomMessage*>(modal)) {
            if (box->objectName() == QLatin1String("fmeres")) {
                // The weighing dialog: it goes by itself at the next stable weight.
                if (!m_weighingSeen.contains(box)) {
                    m_weighingSeen << box;
                    ++weighingDialogs;
                }
                return true;
            }
            if (answers.empty() || !box->windowTitle().contains(answers.front().caption)) {
                fail(QStringLiteral("unexpected question \"%1\": %2").arg(box->windowTitle(), box->shownText()));
                box->close();
                return true;
            }
            const int button = answers.front().button;
            answers.pop_front();
            QPushButton* b = box->button(button);
            m_busy << box;
            QTimer::singleShot(0, b, [b] { b->click(); });
            return true;
        }
        if (auto* message = qobject_cast<QMessageBox*>(modal)) {
            fail(QStringLiteral("message \"%1\": %2").arg(message->windowTitle(), message->text()));
            message->accept();
            return true;
        }
        return false;
    }

    QTimer m_tick;
    QElapsedTimer m_since;
    bool m_aborting = false;
    int m_acting = 0; // steps whose action has not returned yet
    QList<QPointer<QWidget>> m_busy;
    QList<QPointer<QWidget>> m_weighingSeen;
};

class DayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.ready());
        QDir().mkpath(camera());
        QDir().mkpath(photos());
        QDir().mkpath(pdfs());
        // The report designs of the build, as an installation has them.
        const QDir designs(QStringLiteral(ZORB_BUILD_DIR "/data/reports"));
        ASSERT_TRUE(designs.exists()) << designs.path().toStdString();
        QDir().mkpath(st.path(QStringLiteral("reports")));
        for (const QString& f : designs.entryList(QDir::Files))
            QFile::copy(designs.filePath(f), QDir(st.path(QStringLiteral("reports"))).filePath(f));
        st.dm->config().setText(st.dm->config().text()
                                + QStringLiteral("[merleg]\ntype=RINSTRUM\nauto=1\ncom=%1\nerrcon=2\n"
                                                 "sorompo=1\nsorompoin=CTS\nsorompoout=DTR\n"
                                                 "img1=1\nimg1.jel=RTS\nimg1.src=%2\nimg1.tar=%3\n"
                                                 "img1.vartido=2000\nimg1.ciklus=100\n")
                                      .arg(pair.a(), camera(), photos()));
        seedMasterData();

        QString script;
        for (int i = 0; i < 3; ++i)
            script += Standing(kLoaded[i]) + Standing(kEmpty[i]);
        script += QStringLiteral("loop");
        indicator.setProcessChannelMode(QProcess::MergedChannels);
        indicator.start(BuildTool("indicatorsim"),
                        {QStringLiteral("-COM=") + pair.b(), QStringLiteral("-TYPE=RINSTRUM"), QStringLiteral("-AUTO=1"),
                         QStringLiteral("-PERIOD=100"), QStringLiteral("-LINES=") + pair.a(),
                         QStringLiteral("-CAMERA=") + camera(), QStringLiteral("-CAMLINE=RTS"),
                         QStringLiteral("-SCRIPT=") + script});
        ASSERT_TRUE(indicator.waitForStarted(10000));
    }
    void TearDown() override
    {
        indicator.terminate();
        if (!indicator.waitForFinished(5000))
            indicator.kill();
    }

    QString camera() const { return st.path(QStringLiteral("camera")); }
    QString photos() const { return st.path(QStringLiteral("kepek")); }
    QString pdfs() const { return st.path(QStringLiteral("pdf")); }
    SqlConnection& db() { return st.weighingDb(); }
    QVariant Value(const QString& sql, const QVariantList& values = {})
    {
        return SingleValue(db(), {sql, values}, {.ownStatement = true});
    }

    void seedMasterData()
    {
        const auto exec = [this](const QString& sql, const QVariantList& values) {
            testutil::ExecSql(db(), sql, values);
        };
        for (const char* name : {"Búza", "Kukorica", "Napraforgó"})
            exec(QStringLiteral("INSERT INTO TCIKK (CIKKNEV, VIZ, VIZFAKTOR, MEGYS, AKTIV) VALUES (?, 14, 0.1, 't', 1)"),
                 {QString::fromUtf8(name)});
        for (const char* name : {"Agro Kft.", "Béres és Társa Bt.", "Gabona Zrt.", "Szállító Kft."})
            exec(QStringLiteral("INSERT INTO TPARTNER (PARTNERNEV, AKTIV) VALUES (?, 1)"), {QString::fromUtf8(name)});
        exec(QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, SZARIT, SZALLMINTA, AKTIV) "
                            "VALUES ('Bevét', 'Bevételezés', 'B', 0, 'SZ-####', 1)"),
             {});
        exec(QStringLiteral("INSERT INTO TMNEM (ROVIDNEV, HOSSZUNEV, TIPUS, SZARIT, AKTIV) "
                            "VALUES ('Kiadás', 'Kiadás', 'K', 0, 1)"),
             {});
        // Lorries without a stored tare: each is weighed empty on its way out.
        for (int i = 0; i < 6; ++i)
            exec(QStringLiteral("INSERT INTO TGK (FRSZ, DTARA, AKTIV) VALUES (?, 0, 1)"),
                 {QStringLiteral("RBX-%1").arg(101 + i)});
        testutil::ExecSql(st.programDb(),
                          QStringLiteral("UPDATE OR INSERT INTO TPAR (KOD, ERTEK, DEF) VALUES ('prt.szallev', '1', '') "
                                         "MATCHING (KOD)"),
                          {});
        st.dm->loadParams(); // the site options with delivery notes on
    }

    stationtest::Station st;
    serialpty::Pair pair;
    QProcess indicator;
};

// A stable weight in the position, standing since less than 600 ms (so the measurement takes
// this lorry, not the next one), the camera done with the previous weighing.
struct ScaleWatch
{
    Tserial& link;
    TBarrier& barrier;
    Measurement& measurement;
    int weight = -1;
    QElapsedTimer stableSince{};

    void follow()
    {
        QObject::connect(&link, &Tserial::frameDecoded, [this](bool) {
            const int now = link.valid() && link.stable() ? link.weight() : -1;
            if (now != weight) {
                weight = now;
                stableSince.start();
            }
        });
    }
    bool readyFor(const int* weights, int count) const
    {
        if (weight < 0 || !barrier.inPosition() || measurement.running() || measurement.camera().Collecting()
            || stableSince.elapsed() > 600)
            return false;
        for (int i = 0; i < count; ++i)
            if (weights[i] == weight)
                return true;
        return false;
    }
};

TEST_F(DayTest, ThirtyLorriesInAndOutThroughTheMainWindow)
{
    ZorbStation station(*st.dm, *st.startup);
    ASSERT_TRUE(station.Create());
    Tfmerlegmain& w = station.window();
    w.resize(1366, 768);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* page = w.findChild<TTicketListPage*>();
    auto* actions = w.findChild<TTicketActions*>();
    auto* barrier = w.findChild<TBarrier*>();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(actions, nullptr);
    ASSERT_NE(barrier, nullptr);
    ScaleWatch scale{station.link(), *barrier, station.measurement(), -1, {}};
    scale.follow();
    // Lorries the position sensor saw arrive.
    int arrivals = 0;
    bool wasInPosition = barrier->inPosition();
    QObject::connect(barrier, &TBarrier::stateChanged, [&](bool inPosition, bool) {
        if (inPosition && !wasInPosition)
            ++arrivals;
        wasInPosition = inPosition;
    });

    Operator op;
    op.describe = [&] {
        return QStringLiteral("scale %1 kg for %2 ms, link %3, position %4")
            .arg(scale.weight)
            .arg(scale.stableSince.isValid() ? scale.stableSince.elapsed() : -1)
            .arg(station.link().weight())
            .arg(barrier->inPosition());
    };
    const auto editor = [] { return qobject_cast<Tfmjegy*>(QApplication::activeModalWidget()); };
    const auto noWindow = [&op] { return op.idle(); };
    const auto click = [](QPushButton* b) {
        return [b] { QTest::mouseClick(b, Qt::LeftButton); };
    };
    // Types into a lookup edit of the editor and leaves it with Tab.
    const auto typeInto = [&](const char* edit, const QString& text) {
        op.add(QStringLiteral("type %1").arg(QLatin1String(edit)), [&] { return editor() != nullptr; },
               [&, edit, text] {
                   Tfmjegy* e = editor();
                   auto* field = e->findChild<QLineEdit*>(QLatin1String(edit));
                   field->setFocus();
                   QTest::keyClicks(field, text);
                   QTest::keyClick(field, Qt::Key_Tab);
               });
    };
    // Puts the list cursor on a ticket with a click on its row.
    const auto selectTicket = [page](int merlegid) {
        TDataset& ds = page->dataset();
        ds.fetchAll();
        if (!ds.locate(QStringLiteral("MERLEGID"), merlegid))
            return false;
        const QModelIndex index = ds.index(ds.currentRow(), 0);
        page->grmerlegview->scrollTo(index);
        QTest::mouseClick(page->grmerlegview->viewport(), Qt::LeftButton, {},
                          page->grmerlegview->visualRect(index).center());
        return ds.keyValue().toInt() == merlegid;
    };
    const QString closing = Translate(QStringLiteral("mjegyzarasa"));
    QList<int> tickets; // the lorries' tickets, in order
    const int handTyped = 7; // this lorry's tare is typed in by hand

    op.add(QStringLiteral("the ticket list"), click(w.findChild<QPushButton*>(QStringLiteral("btnlista"))));
    for (int lorry = 0; lorry < kLorries; ++lorry) {
        const QString plate = QStringLiteral("RBX-%1").arg(101 + lorry % 6);
        const char* article = lorry % 3 == 0 ? "kuk" : (lorry % 3 == 1 ? "b" : "nap");
        const char* partner = lorry % 2 == 0 ? "agr" : "gab";
        // In: a new ticket, its gross weighed in the editor, saved.
        op.add(QStringLiteral("new ticket %1").arg(lorry), click(actions->btnmainnew));
        typeInto("emjfrsz", plate.toLower());
        typeInto("emjcikk", QString::fromUtf8(article));
        typeInto("emjmnem", QStringLiteral("bev"));
        typeInto("emjpartner", QString::fromLatin1(partner));
        op.add(
            QStringLiteral("gross %1").arg(lorry), [&] { return editor() && scale.readyFor(kLoaded, 3); },
            [&] { QTest::mouseClick(editor()->btnbtto, Qt::LeftButton); });
        op.add(
            QStringLiteral("save %1").arg(lorry),
            [&] {
                return editor() && !editor()->emjbtto->text().isEmpty() && !station.measurement().running()
                       && !station.measurement().camera().Collecting();
            },
            [&] { QTest::keyClick(editor(), Qt::Key_F2); });
        op.add(QStringLiteral("note ticket %1").arg(lorry), noWindow, [&, lorry] {
            const int id = page->dataset().keyValue().toInt();
            tickets << id;
            // What was typed into the lookups is on the ticket.
            const std::optional<SqlRow> t = FirstRow(
                db(), {QStringLiteral("SELECT FRSZ, CIKK, MNEM, PARTNER, BTTO FROM TMERLEG WHERE MERLEGID = ?"), {id}},
                {.ownStatement = true});
            if (!t || t->value(QStringLiteral("CIKK")).toInt() <= 0 || t->value(QStringLiteral("MNEM")).toInt() <= 0
                || t->value(QStringLiteral("PARTNER")).toInt() <= 0 || t->value(QStringLiteral("BTTO")).toInt() <= 0)
                op.fail(QStringLiteral("lorry %1: ticket %2 saved as %3 %4 %5 %6 %7")
                            .arg(lorry)
                            .arg(id)
                            .arg(t ? t->value(0).toString() : QString(), t ? t->value(1).toString() : QString(),
                                 t ? t->value(2).toString() : QString(), t ? t->value(3).toString() : QString(),
                                 t ? t->value(4).toString() : QString()));
        });
        // Out: the tare weighed from the list (or typed in by hand), closed and printed.
        if (lorry == handTyped) {
            op.add(QStringLiteral("hand-typed tare %1").arg(lorry), noWindow, [&, lorry] {
                selectTicket(tickets.value(lorry));
                op.answers.push_back({closing, 1});
                op.previewPdfs << QDir(pdfs()).filePath(QStringLiteral("ticket-%1.pdf").arg(lorry));
                QTest::mouseClick(actions->btnmedit, Qt::LeftButton);
            });
            op.add(QStringLiteral("type the tare %1").arg(lorry), [&] { return editor() != nullptr; }, [&] {
                Tfmjegy* e = editor();
                e->chkmantara->setChecked(true);
                e->emjtara->setFocus();
                QTest::keyClicks(e->emjtara, QStringLiteral("9350"));
                QTest::keyClick(e, Qt::Key_F2);
            });
        } else {
            op.add(
                QStringLiteral("tare %1").arg(lorry), [&] { return noWindow() && scale.readyFor(kEmpty, 3); },
                [&, lorry] {
                    if (!selectTicket(tickets.value(lorry))) {
                        op.fail(QStringLiteral("ticket of lorry %1 not in the list").arg(lorry));
                        return;
                    }
                    // Weighing the tare completes the ticket: closing is offered, close and print.
                    op.answers.push_back({closing, 1});
                    op.previewPdfs << QDir(pdfs()).filePath(QStringLiteral("ticket-%1.pdf").arg(lorry));
                    QTest::mouseClick(actions->btntara, Qt::LeftButton);
                });
        }
        op.add(QStringLiteral("closed %1").arg(lorry), noWindow, [&, lorry] {
            const std::optional<SqlRow> t = FirstRow(
                db(),
                {QStringLiteral("SELECT MEV, BTTO, TARA, NETTO, TARAIDO, KEZITARA FROM TMERLEG WHERE MERLEGID = ?"),
                 {tickets.value(lorry)}},
                {.ownStatement = true});
            if (!t || t->value(0).toInt() <= 0)
                op.fail(QStringLiteral("lorry %1 not closed: %2 %3 %4 %5 %6 %7; status %8")
                            .arg(lorry)
                            .arg(t ? t->value(0).toString() : QString(), t ? t->value(1).toString() : QString(),
                                 t ? t->value(2).toString() : QString(), t ? t->value(3).toString() : QString(),
                                 t ? t->value(4).toString() : QString(), t ? t->value(5).toString() : QString(),
                                 w.statusText()));
        });
        if (lorry == 11) {
            // A closed ticket voided and cloned; the copy is closed again.
            op.add(QStringLiteral("closed list"), [&] { page->selectListType(1); });
            op.add(QStringLiteral("void and clone"), [&] {
                selectTicket(tickets.value(3));
                op.answers.push_back({Translate(QStringLiteral("mjegylerontas")), 2});
                QTest::mouseClick(actions->btnmdel, Qt::LeftButton);
            });
            op.add(QStringLiteral("open list"), [&] { page->selectListType(0); });
            op.add(QStringLiteral("close the copy"), [&] {
                page->dataset().fetchAll();
                op.answers.push_back({closing, 2});
                QTest::mouseClick(actions->btnlezar, Qt::LeftButton);
            });
        }
        if (lorry == 19) {
            // A delivery note for a closed ticket of an incoming kind.
            op.add(QStringLiteral("closed list again"), [&] { page->selectListType(1); });
            op.add(QStringLiteral("delivery note"), [&] {
                selectTicket(tickets.value(15));
                actions->updatePrintMenu();
                op.answers.push_back({Translate(QStringLiteral("szallevnyomtat")), 1});
                op.previewPdfs << QDir(pdfs()).filePath(QStringLiteral("delivery-note.pdf"));
                actions->mnuol_szallitolevelnyomtat_->trigger();
            });
            op.add(QStringLiteral("open list again"), [&] { page->selectListType(0); });
        }
    }
    // The closed tickets of one partner, and their traffic list.
    op.add(QStringLiteral("closed list at the end"), [&] { page->selectListType(1); });
    op.add(QStringLiteral("filter by partner"), [&] {
        page->empartner->setText(QStringLiteral("Agro"));
        QTest::mouseClick(page->btnfilter, Qt::LeftButton);
    });
    op.add(QStringLiteral("traffic list"), [&] {
        op.previewPdfs << QDir(pdfs()).filePath(QStringLiteral("traffic.pdf"));
        QTest::mouseClick(actions->btnvprint, Qt::LeftButton);
    });

    op.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return op.finished; }, 280000)) << op.steps.front().name.toStdString();
    ASSERT_TRUE(op.failures.isEmpty()) << op.failures.join(QLatin1Char('\n')).toStdString() << "\nindicatorsim ("
                                       << (indicator.state() == QProcess::Running ? "running" : "ended")
                                       << ") measuring " << station.measurement().running() << " collecting "
                                       << station.measurement().camera().Collecting() << " dialogs "
                                       << op.weighingDialogs << " status \"" << w.statusText().toStdString()
                                       << "\" modal " << (QApplication::activeModalWidget()
                                                                ? QApplication::activeModalWidget()->metaObject()->className()
                                                                : "none")
                                       << " ("
                                       << "): " << indicator.readAll().toStdString();
    EXPECT_TRUE(op.answers.empty());
    EXPECT_TRUE(op.previewPdfs.isEmpty());
    // Every gross and tare came at the first stable weight: no weighing dialog was needed.
    EXPECT_EQ(op.weighingDialogs, 0);
    // Every weighing from the scale came with its own arrival on the sensor (all but the
    // hand-typed tare, and the first lorry may have been standing already).
    EXPECT_GE(arrivals, 2 * kLorries - 2);

    // Numbers of the year: gapless from 1, one per closing (the void keeps its number, the
    // copy gets the next one).
    const int year = QDate::currentDate().year();
    QList<int> numbers;
    ForEachRow(db(), {QStringLiteral("SELECT MSRSZ FROM TMERLEG WHERE MEV = ? ORDER BY MSRSZ"), {year}},
               [&](const fb::Statement& row) { numbers << row.value(0).toInt(); }, {.ownStatement = true});
    ASSERT_EQ(numbers.size(), kLorries + 1);
    for (int i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(numbers.at(i), i + 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE FLAG = 'D'")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TMERLEG WHERE MEV = 0")).toInt(), 0);

    // Each lorry's ticket: weights from the scale with their photos (the hand-typed tare
    // without), the printout showing the same weights.
    ASSERT_EQ(tickets.size(), kLorries);
    for (int lorry = 0; lorry < kLorries; ++lorry) {
        SCOPED_TRACE(lorry);
        const std::optional<SqlRow> t = FirstRow(
            db(), {QStringLiteral("SELECT * FROM TMERLEG WHERE MERLEGID = ?"), {tickets.at(lorry)}}, {.ownStatement = true});
        ASSERT_TRUE(t);
        const int gross = t->value(QStringLiteral("BTTO")).toInt();
        const int tare = t->value(QStringLiteral("TARA")).toInt();
        EXPECT_TRUE(std::find(std::begin(kLoaded), std::end(kLoaded), gross) != std::end(kLoaded)) << gross;
        EXPECT_EQ(t->value(QStringLiteral("NETTO")).toInt(), gross - tare);
        EXPECT_EQ(t->value(QStringLiteral("KEZIBTTO")).toInt(), 0);
        const QStringList grossPhotos = t->value(QStringLiteral("BIMG")).toString().split(u',', Qt::SkipEmptyParts);
        EXPECT_FALSE(grossPhotos.isEmpty());
        for (const QString& photo : grossPhotos)
            EXPECT_TRUE(QFileInfo::exists(photos() + (photo.startsWith(u'/') ? QString() : QStringLiteral("/")) + photo))
                << photo.toStdString();
        if (lorry == handTyped) {
            EXPECT_EQ(tare, 9350);
            EXPECT_EQ(t->value(QStringLiteral("KEZITARA")).toInt(), 1);
        } else {
            EXPECT_TRUE(std::find(std::begin(kEmpty), std::end(kEmpty), tare) != std::end(kEmpty)) << tare;
            EXPECT_FALSE(t->value(QStringLiteral("TIMG")).toString().isEmpty());
        }
        const QString text = testutil::PdfText(QDir(pdfs()).filePath(QStringLiteral("ticket-%1.pdf").arg(lorry)));
        for (const int kg : {gross, tare, gross - tare})
            EXPECT_TRUE(text.contains(FormatWhole(kg) + QStringLiteral(" kg"))) << kg << "\n" << text.toStdString();
        if (lorry == handTyped) {
            EXPECT_TRUE(text.contains(Translate(QStringLiteral("keziadatrogzites")))) << text.toStdString();
        }
    }
    EXPECT_TRUE(testutil::PdfText(QDir(pdfs()).filePath(QStringLiteral("delivery-note.pdf"))).contains(QStringLiteral("SZ-0001")));
    const QString traffic = testutil::PdfText(QDir(pdfs()).filePath(QStringLiteral("traffic.pdf")));
    EXPECT_TRUE(traffic.contains(QStringLiteral("Agro Kft."))) << traffic.toStdString();
    EXPECT_FALSE(traffic.contains(QStringLiteral("Gabona Zrt."))) << traffic.toStdString();

    // The history of the station checks out, as zorb -VERIFY sees it.
    QFile ini(st.path(QStringLiteral("zorbp.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(st.dm->config().text().toUtf8());
    ini.close();
    QProcess verify;
    verify.start(BuildTool("zorb"), {QStringLiteral("-VERIFY"), QStringLiteral("-P:") + st.dir.path()});
    ASSERT_TRUE(verify.waitForFinished(120000));
    EXPECT_EQ(verify.exitCode(), 0) << verify.readAllStandardOutput().toStdString()
                                    << verify.readAllStandardError().toStdString();
}

} // namespace
