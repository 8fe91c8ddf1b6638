/*
 * Decides whether the ticket page's crop drying buttons are usable, builds their hints and opens
 * the settlement windows. The predicates and the hints share CropDryingRefusal, so a disabled
 * button's hint names the condition that disables it. The openers run each window modally and
 * report through their return value whether anything was shown or written, leaving any re-query to
 * the caller. Without a database connection both openers return false before any window opens.
 */
#include "settlement/settlementopen.h"

#include "settlement/groupdeductionwindow.h"
#include "settlement/settlementwindow.h"
#include "settlement/statisticswindow.h"
#include "ui/translate.h"

#include <QDateTime>
#include <QMessageBox>

namespace zorb {

bool GroupDeductionOffered(const TicketEnv& env, const TicketFilter& filter)
{
    return env.options.cropDrying.on && filter.movement == MovementFilter::Incoming;
}

bool GroupDeductionShown(const TicketFilter& filter)
{
    // Independent of GroupDeductionOffered: the button can be shown yet not offered, e.g. closed
    // tickets listed while crop drying is off.
    return filter.state == TicketState::Closed;
}

bool SettlementOffered(const TicketEnv& env, const TicketFilter& filter, const TszaritasRec& totals)
{
    // The sheet needs everything the group deduction needs, plus totals that SettlementPossible
    // accepts.
    return GroupDeductionOffered(env, filter) && SettlementPossible(totals);
}

QString CropDryingRefusal(const TicketEnv& env, const TicketFilter& filter)
{
    if (!env.options.cropDrying.on)
        return env.tr(QStringLiteral("fmain.szaritaski.hint"),
                      QStringLiteral("A terményszárítás ki van kapcsolva (Opciók: prg.termenyszaritas)."));
    if (filter.movement != MovementFilter::Incoming)
        return env.tr(QStringLiteral("fmain.csakbevetel.hint"),
                      QStringLiteral("Csak a bevételek listáján: válassza a Mozgásnem „bevétel” szűrőjét."));
    return {};
}

QString GroupDeductionHint(const TicketEnv& env, const TicketFilter& filter)
{
    const QString refusal = CropDryingRefusal(env, filter);
    // An empty refusal means the button is usable, so its own description is shown instead.
    return refusal.isEmpty() ? env.tr(QStringLiteral("fmain.btnvizszemet.hint"),
                                      QStringLiteral("csoportos víz és szemét%"))
                             : refusal;
}

QString SettlementHint(const TicketEnv& env, const TicketFilter& filter, const TszaritasRec& totals)
{
    const QString refusal = CropDryingRefusal(env, filter);
    if (!refusal.isEmpty())
        return refusal;
    // Refusals are checked in a fixed order: the option and the movement filter first, then a
    // partner or article id of 0 in the totals, then totals SettlementPossible rejects.
    if (totals.partnerid == 0 || totals.cikkid == 0)
        return env.tr(QStringLiteral("fmain.elszegy.hint"),
                      QStringLiteral("Csak egy ügyfél egy cikkének mérlegjegyei számolhatók el: "
                                     "szűrjön ügyfélre és cikkre."));
    if (!SettlementPossible(totals))
        return env.tr(QStringLiteral("fmain.elsznulla.hint"),
                      QStringLiteral("A listázott mérlegjegyek nettója (szárításra kiadva) 0 kg: nincs mit elszámolni."));
    return env.tr(QStringLiteral("fmain.btnelsz.hint"),
                  QStringLiteral("Terményelszámolólap a listázott mérlegjegyekről"));
}

bool OpenSettlementSheet(QWidget* owner, const TicketEnv& env, TDataset& list, const SettlementServices& services)
{
    if (!env.db)
        return false;
    // The totals are computed from the dataset's rows as they are at the moment of opening.
    const TszaritasRec totals = SettlementTotals(*env.db, DatasetTicketRows(list), QDateTime::currentDateTime());
    if (!SettlementPossible(totals))
        return false;
    TFrmElszlap window(env, totals, services, owner);
    window.exec();
    return true;
}

bool OpenGroupDeduction(QWidget* owner, const TicketEnv& env, TDataset& list)
{
    if (!env.db)
        return false;
    TFCsopLevon window(owner);
    // Cancelling returns false with nothing written.
    if (window.exec() != QDialog::Accepted)
        return false;
    const QList<TicketRow> rows = DatasetTicketRows(list);
    try {
        // True only when ApplyGroupDeduction reports more than 0 tickets; a count of 0 gives
        // false, so the caller skips the re-query.
        return ApplyGroupDeduction(*env.db, rows, window.choice(), env.options.cropDrying.preScreeningPercent) > 0;
    } catch (const std::exception& e) {
        // Any std::exception is shown in a warning titled like the window: the translated notice
        // that no ticket changed, a blank line and the exception's text.
        QMessageBox::warning(owner, window.windowTitle(),
                             Translate(QStringLiteral("fcsoplevon.hiba"),
                                       QStringLiteral("A beállítás nem sikerült, egyik mérlegjegy sem változott.")) +
                                 QStringLiteral("\n\n") + QString::fromUtf8(e.what()));
        return false;
    }
}

void OpenStatistics(QWidget* owner, const TicketEnv& env, const TicketConditions& conditions, const QString& period,
                    const QString& filter, const SettlementServices& services)
{
    // Only the list part of the conditions is passed on.
    TFrmPrtStat window(env, conditions.list, period, filter, services, owner);
    window.exec();
}

} // namespace zorb
