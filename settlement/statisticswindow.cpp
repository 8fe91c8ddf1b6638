/*
 * Builds the statistics dialog and turns its choice into a printed report. The constructor loads
 * the criterion definitions, calls build() to create the widgets, then sets the translated
 * captions, fills the three criterion boxes and restores the last stored choice, so the widget
 * pointers exist before any of them is touched. choice() reads the boxes and feeds both query()
 * and Run(). Print runs Run, which stores the choice, reads the grouped rows through
 * StatisticsRows and lays them out with RunStatisticsReport on a fresh default project; it then
 * hands the snapshot to the preview service.
 */
#include "settlement/statisticswindow.h"

#include "common/textformat.h"
#include "core/errorlog.h"
#include "settlement/statisticsreport.h"
#include "ui/dialogkit.h"
#include "ui/translate.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zorb {

TFrmPrtStat::TFrmPrtStat(const TicketEnv& env, const SqlCondition& condition, const QString& period,
                         const QString& filter, SettlementServices services, QWidget* parent)
    : QDialog(parent), m_env(env), m_condition(condition), m_period(period), m_filter(filter),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("TFrmPrtStat"));
    setWindowTitle(QStringLiteral("Statisztika"));
    // Without a database connection the definitions stay empty, so cb1 stays empty and cb2 and cb3
    // hold only the "(nincs)" entry.
    if (m_env.db)
        m_defs = LoadStatDefinitions(*m_env.db);
    build();
    FinishDialog(this, QStringLiteral("prtstat"));
    // Texts of other keys replace the built-in captions.
    lcsop->setText(Translate(QStringLiteral("prtstat.szempont"), QStringLiteral("Csoportosítási szempontok kiválasztása:")));
    rgsuly->setTitle(Translate(QStringLiteral("prtstat.ertek"), QStringLiteral("Összegzett érték")));
    rbnetto->setText(Translate(QStringLiteral("tmerleg.netto"), QStringLiteral("Nettó súly")));
    rbtiszta->setText(Translate(QStringLiteral("tmerleg.tiszta"), QStringLiteral("Tiszta súly")));
    lidoszak->setText(Translate(QStringLiteral("prtstat.idoszak"), QStringLiteral("Időszak: ")) + m_period);
    lfilter->setText(m_filter);
    // Only cb2 and cb3 get the leading "(nincs)" entry, so the same criterion sits one index
    // higher in them than in cb1: with criteria A and B, cb1 holds A at 0, while cb2 holds
    // "(nincs)" at 0 and A at 1.
    for (QComboBox* cb : {cb1, cb2, cb3}) {
        if (cb != cb1)
            cb->addItem(Translate(QStringLiteral("prtstat.semmi"), QStringLiteral("(nincs)")));
        for (const StatCriterion& c : m_defs.criteria)
            cb->addItem(Translate(QStringLiteral("tmerleg.") + c.id, c.id));
    }
    // The last choice; an index that no longer fits leaves the box without a selection.
    const StatChoice last = m_env.db ? ReadStatChoice(*m_env.db) : StatChoice{};
    // A stored index at or past the box's item count becomes -1; for example, stored 5 with four
    // criteria leaves cb1 unselected. Lower indexes pass through unchanged.
    auto restore = [](QComboBox* cb, int index) { cb->setCurrentIndex(index < cb->count() ? index : -1); };
    restore(cb1, last.first);
    restore(cb2, last.second);
    restore(cb3, last.third);
    (last.value == 1 ? rbtiszta : rbnetto)->setChecked(true);
}

void TFrmPrtStat::build()
{
    auto* root = new QVBoxLayout(this);
    lcsop = new QLabel(QStringLiteral("Csoportosítási szempontok kiválasztása:"));
    lcsop->setObjectName(QStringLiteral("lcsop"));
    root->addWidget(lcsop);
    auto* grid = new QGridLayout;
    int n = 1;
    for (QComboBox** cb : {&cb1, &cb2, &cb3}) {
        *cb = new QComboBox;
        (*cb)->setObjectName(QStringLiteral("cb%1").arg(n));
        (*cb)->setMinimumWidth(240);
        auto* number = new QLabel(QStringLiteral("%1.").arg(n));
        grid->addWidget(number, n - 1, 0);
        grid->addWidget(*cb, n - 1, 1);
        ++n;
    }
    rgsuly = new QGroupBox(QStringLiteral("Összegzett érték"));
    rgsuly->setObjectName(QStringLiteral("rgsuly"));
    auto* radios = new QVBoxLayout(rgsuly);
    rbnetto = new QRadioButton(QStringLiteral("Nettó súly"));
    rbtiszta = new QRadioButton(QStringLiteral("Tiszta súly"));
    radios->addWidget(rbnetto);
    radios->addWidget(rbtiszta);
    // The weight group box spans all three combo rows in the third column, beside the numbered
    // boxes.
    grid->addWidget(rgsuly, 0, 2, 3, 1);
    root->addLayout(grid);
    lidoszak = new QLabel;
    lidoszak->setObjectName(QStringLiteral("lidoszak"));
    lfilter = new QLabel;
    lfilter->setObjectName(QStringLiteral("lfilter"));
    lfilter->setWordWrap(true);
    lfilter->setMaximumWidth(460);
    root->addWidget(lidoszak);
    root->addWidget(lfilter);
    auto* buttons = new QHBoxLayout;
    BtnPrt = new QPushButton(QStringLiteral("Nyomtatás"));
    BtnPrt->setObjectName(QStringLiteral("BtnPrt"));
    BtnPrt->setMinimumSize(120, 36);
    buttons->addStretch();
    buttons->addWidget(BtnPrt);
    root->addLayout(buttons);
    // The click goes through Logged, so Print's failures are handled by that wrapper and do not
    // escape the slot.
    connect(BtnPrt, &QPushButton::clicked, this, Logged(this, [this] { Print(); }));
}

StatChoice TFrmPrtStat::choice() const
{
    return {cb1->currentIndex(), cb2->currentIndex(), cb3->currentIndex(), rbtiszta->isChecked() ? 1 : 0};
}

SqlCommand TFrmPrtStat::query() const
{
    // No level means no statement: the caller gets a default SqlCommand and runs nothing.
    const QList<StatCriterion> levels = StatLevels(m_defs, choice());
    if (levels.isEmpty())
        return {};
    return StatisticsQuery(levels, m_defs, StatValueColumn(choice().value), m_condition);
}

reports::Snapshot TFrmPrtStat::Run()
{
    const StatChoice c = choice();
    // The choice is stored before the criterion check, so it is kept even when no report comes
    // out.
    if (m_env.db)
        WriteStatChoice(*m_env.db, c);
    const QList<StatCriterion> levels = StatLevels(m_defs, c);
    // With no criterion or no database the snapshot has no pages, and Print then leaves the dialog
    // open.
    if (levels.isEmpty() || !m_env.db)
        return {};
    const QString value = StatValueColumn(c.value);
    // rows must stay alive until RunStatisticsReport returns, because the layout reads it by
    // reference.
    std::unique_ptr<reports::TableRowSource> rows = StatisticsRows(*m_env.db, query());

    StatisticsReportTexts t;
    // The "%s" in the made-at text takes the current local time, for example "2024-03-05 14:07" in
    // the yyyy-MM-dd HH:mm form.
    t.made = FormatText(Translate(QStringLiteral("l.keszult"), QStringLiteral("Készült: %s")),
                        {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))});
    t.company = m_services.companyName;
    t.producer = m_services.producer;
    t.pageWord = Translate(QStringLiteral("prtstat.lap"), QStringLiteral("Lap"));
    QStringList names;
    for (const StatCriterion& l : levels)
        names << Translate(QStringLiteral("tmerleg.") + l.id, l.id);
    t.levelNames = names;
    // The level names are joined with " - ". With two levels A and B and the built-in text, the
    // title reads "Statisztika: A - B".
    t.title = FormatText(Translate(QStringLiteral("prtstat.pcim"), QStringLiteral("Statisztika: %s")),
                         {names.join(QStringLiteral(" - "))});
    t.period = m_period;
    t.filter = m_filter;
    // The caption key is built from the value column's name, and the column name itself is the
    // fallback before " (kg)" is added.
    t.valueCaption = Translate(QStringLiteral("tmerleg.") + value, value) + QStringLiteral(" (kg)");
    t.countCaption = Translate(QStringLiteral("prtstat.mjegy"), QStringLiteral("Mérlegjegy"));
    t.totalCaption = Translate(QStringLiteral("prtstat.mind"), QStringLiteral("Mindösszesen"));

    reports::ReportProject project;
    // Each run opens a new project from the built-in text and closes it once the snapshot is
    // taken, so no layout carries over between runs.
    project.openText(StatisticsProjectText());
    reports::Snapshot snap = RunStatisticsReport(project, *rows, int(levels.size()), t, windowTitle());
    project.close();
    return snap;
}

void TFrmPrtStat::Print()
{
    reports::Snapshot snap = Run();
    // An empty snapshot keeps the dialog open so the operator can pick a criterion.
    if (snap.pages.empty())
        return;
    // The preview service is optional; the dialog closes even when none is set.
    if (m_services.preview)
        m_services.preview(this, windowTitle(), std::move(snap));
    accept();
}

} // namespace zorb
