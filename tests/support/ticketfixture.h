/*
 * Fixed inputs for the ticket tests: Translations turns a hash of Hungarian texts into a
 * zorb::TranslateFn, and SampleTicket gives one record whose weights add up, so printed or
 * rendered results can be compared with exact strings.
 */
#pragma once

// Small helpers for the ticket tests: an environment with a few translations and a
// ticket with every field filled.

#include "tickets/ticket.h"

#include <QHash>

namespace tickettest {

inline zorb::TranslateFn Translations(const QHash<QString, QString>& texts)
{
    // The hash is captured by value, so the function stays valid after the caller's hash is gone;
    // keys not in it give back def.
    return [texts](const QString& key, const QString& def) { return texts.value(key, def); };
}

inline QHash<QString, QString> HungarianTexts()
{
    // The mjegydat entry packs several labelled fields separated by |, with %s and %.0n
    // placeholders.
    return {
        {QStringLiteral("flag_lezaratlan"), QStringLiteral("lezáratlan")},
        {QStringLiteral("flag_d"), QStringLiteral("törölt")},
        {QStringLiteral("keziadatrogzites"), QStringLiteral("kézi adatrögzítés")},
        {QStringLiteral("mjegydat"),
         QStringLiteral("Mozgásnem: %s|Rendszám: %s|Cikk: %s|Partner: %s|Bruttó: %.0n kg|Tára: %.0n kg|Nettó: %.0n kg")},
        {QStringLiteral("fmjegy.caption"), QStringLiteral("Mérlegjegy")},
        {QStringLiteral("fmain.lmfrsz"), QStringLiteral("Rendszám:")},
        {QStringLiteral("fmain.lmnem"), QStringLiteral("Mozgásnem:")},
        {QStringLiteral("fmain.lmcikk"), QStringLiteral("Cikk:")},
        {QStringLiteral("tmerleg.btto"), QStringLiteral("Bruttó")},
        {QStringLiteral("tmerleg.tara"), QStringLiteral("Tára")},
        {QStringLiteral("tmerleg.netto"), QStringLiteral("Nettó súly")},
        {QStringLiteral("fmjegy.lmjszemet"), QStringLiteral("Szemét")},
        {QStringLiteral("fmjegy.lmjviz"), QStringLiteral("Víz")},
        {QStringLiteral("fmjegy.lmjtiszta"), QStringLiteral("Tiszta súly")},
        {QStringLiteral("tmerleg.megj"), QStringLiteral("Megjegyzés")},
        {QStringLiteral("tmerleg.szallidc"), QStringLiteral("Szállítólevél")},
    };
}

inline QDateTime At(int y, int mo, int d, int h, int mi, int s)
{
    // Local time with no time zone given; fields out of range give an invalid date-time.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// An outgoing, closed ticket K1-24/0012 with drying results and two definable values.
inline zorb::Tmerlegjegy SampleTicket()
{
    zorb::Tmerlegjegy t;
    t.merlegid = 1234;
    t.pre = QStringLiteral("K1");
    t.mev = 2024;
    t.msrsz = 12;
    // Agrees with pre K1, mev 2024 and msrsz 12 written as four digits.
    t.mjegyid = QStringLiteral("K1-24/0012");
    t.flag = QStringLiteral("C");
    t.frsz = QStringLiteral("ABC-123");
    t.cikk = 3;
    t.mnem = 2;
    t.partner = 7;
    t.fuvar = 8;
    t.cikknev = QStringLiteral("Búza");
    t.mnemnev = QStringLiteral("Eladás");
    t.partnernev = QStringLiteral("Kovács Kft.");
    t.fuvarnev = QStringLiteral("Gyors Fuvar");
    t.mnemtipus = QStringLiteral("K");
    t.levok = 1;
    t.szaritalg = 1;
    t.viz = 14.5;
    t.szemet = 2;
    t.db = 40;
    t.btto = 39560;
    t.tara = 15000;
    t.levonas = 0;
    // 24560 = btto 39560 − tara 15000, with levonas 0.
    t.netto = 24560;
    t.elorosta = 0;
    t.rosta = 491;
    t.vizelvonas = 120;
    // 23949 = netto 24560 − rosta 491 − vizelvonas 120, with elorosta 0.
    t.tiszta = 23949;
    t.crido = At(2024, 3, 5, 7, 8, 9);
    t.bttoido = At(2024, 3, 5, 7, 10, 0);
    t.taraido = At(2024, 3, 5, 8, 1, 2);
    t.printido = At(2024, 3, 5, 8, 5, 30);
    t.megj = QStringLiteral("első rakomány");
    t.kezitara = true;
    // Pipe-separated key=value pairs ending in a pipe; suly repeats the netto 24560.
    t.def = QStringLiteral("fajta=Mv Kolo|szallitole=SZ-77|suly=24560|");
    t.szallidc = QStringLiteral("SZ-2024/5");
    t.szallido = At(2024, 3, 6, 9, 0, 0);
    return t;
}

} // namespace tickettest
