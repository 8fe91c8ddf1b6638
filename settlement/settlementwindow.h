#pragma once

// The crop settlement sheet (TFrmElszlap, translation key "felsz"): one partner's listed
// deliveries of one article with the drying figures, the entered broken grain and storage
// loss percentages and prices, the fees recalculated on every change, and the printout.

#include "settlement/settlementservices.h"
#include "tickets/settlement.h"
#include "tickets/ticketenv.h"

#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zorb {

class TFrmElszlap : public QDialog
{
    Q_OBJECT
public:
    TFrmElszlap(const TicketEnv& env, const TszaritasRec& totals, SettlementServices services,
                QWidget* parent = nullptr);

    // Reads the entered figures, recalculates and shows the results.
    void Recalculate();
    // Fills and runs the printout; the preview shows it. False when the project is missing.
    bool Print();
    // The printout's report run (what Print shows).
    reports::Snapshot PrintSnapshot(QString* error = nullptr);

    const TszaritasRec& record() const { return m_rec; }
    const SettlementOptions& options() const { return m_options; }
    const SettlementTexts& texts() const { return m_texts; }

    QFrame* pnMennyiseg = nullptr;
    QLabel *lugyfel = nullptr, *ltermeny = nullptr, *lnyers = nullptr, *lszemet = nullptr, *lszarkiad = nullptr;
    QLabel *lnyersvizsz = nullptr, *lszarazvizsz = nullptr, *lvizelvonaskg = nullptr, *lszarazkg = nullptr;
    QLabel *ltortszem = nullptr, *ltarvesztsz = nullptr;
    QLineEdit *etortszemsz = nullptr, *etarvesztsz = nullptr;
    QLabel *ltortszemkg = nullptr, *ltarvesztkg = nullptr, *lkiadhatokg = nullptr;
    // Values beside the captions.
    QLabel *vugyfel = nullptr, *vtermeny = nullptr, *vnyers = nullptr, *vszemet = nullptr, *vszarkiad = nullptr;
    QLabel *vnyersvizsz = nullptr, *vszarazvizsz = nullptr, *vvizelvonaskg = nullptr, *vszarazkg = nullptr;
    QLabel* vkiadhatokg = nullptr;

    QGroupBox* pnDijkalk = nullptr;
    QLabel *lro = nullptr, *lroto = nullptr, *lroar = nullptr, *lroft = nullptr;
    QLabel *lsz = nullptr, *lszto = nullptr, *lszar = nullptr, *lszft = nullptr;
    QLabel *lbe = nullptr, *lbeto = nullptr, *lbear = nullptr, *lbeft = nullptr;
    QLabel *lki = nullptr, *lkito = nullptr, *lkiar = nullptr, *lkift = nullptr;
    QLabel *lszall = nullptr, *lszallkm = nullptr, *lszallto = nullptr, *lszallar = nullptr, *lszallft = nullptr;
    QLineEdit *eroar = nullptr, *eszar = nullptr, *ebear = nullptr, *ekiar = nullptr, *eszallkm = nullptr,
              *eszallar = nullptr;
    QLabel *lossznetto = nullptr, *losszafac = nullptr, *losszbtto = nullptr;
    QLabel *lossznettoft = nullptr, *losszafa = nullptr, *losszbttoft = nullptr;
    QPushButton *btnprt = nullptr, *btnVissza = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void load();
    // False (the edit set back to its last accepted text, the operator told) for a
    // percentage above 100.
    bool PercentAccepted(QLineEdit* edit);

    TicketEnv m_env;
    TszaritasRec m_rec;
    SettlementServices m_services;
    SettlementOptions m_options;
    SettlementTexts m_texts;
    QString m_dryingFormat;
    QLabel* m_storagePercentLabel = nullptr;
};

} // namespace zorb
