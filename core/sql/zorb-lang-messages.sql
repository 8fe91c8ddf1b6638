-- Texts added after the first windows: the marks of the live weight, and the messages of
-- the database menu, the user editor and the help viewer, in Hungarian, English and
-- Romanian. New texts are appended at the end (the upgrade script runs in source order).
-- UPDATE OR INSERT keeps the script safe to run again after an interrupted upgrade.

UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('suly.stabil', 'STABIL') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('suly.mozog', 'mozgásban') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('suly.nincsjel', 'Nincs jel') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('suly.stabil', 'STABLE') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('suly.mozog', 'in motion') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('suly.nincsjel', 'No signal') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('suly.stabil', 'STABIL') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('suly.mozog', 'în mişcare') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('suly.nincsjel', 'Fără semnal') MATCHING (KOD);

-- The ticket list page: filter panel, lookup browsers, hidden list columns.
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('fmain.rgtipus', 'Típus') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('fmain.rgmnem', 'Mozgásnem') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('fmain.ldttol', 'Kezdő:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('fmain.ldtig', 'Záró:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('fmain.btnfilter', 'Keresés') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('fmain.btnfilternull', 'Alaphelyzet') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('fmain.btnfilternull.hint', 'Keresési feltételek alaphelyzetbe állítása') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('fmain.acmjfilter', 'Keresés (F3)') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('fmain.btnfiltermore', 'További keresési feltételek') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('ffilter.lSzallIdc', 'Szállev:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('cikk.edit', 'Cikk') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('mnem.edit', 'Mozgásnem') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('gk.edit', 'Gépjármű') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('tmerleg.szemet', 'Szemét') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('tmerleg.viz', 'Víz') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('tmerleg.levonas', 'Levonás') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('fmain.rgtipus', 'State') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('fmain.rgmnem', 'Movement type') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('fmain.ldttol', 'From:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('fmain.ldtig', 'To:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('fmain.btnfilter', 'Search') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('fmain.btnfilternull', 'Reset') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('fmain.btnfilternull.hint', 'Reset the search conditions') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('fmain.acmjfilter', 'Search (F3)') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('fmain.btnfiltermore', 'More search conditions') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('ffilter.lSzallIdc', 'Delivery note:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('cikk.edit', 'Article') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('mnem.edit', 'Movement kind') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('gk.edit', 'Vehicle') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('tmerleg.szemet', 'Impurity') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('tmerleg.viz', 'Moisture') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('tmerleg.levonas', 'Deduction') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('fmain.rgtipus', 'Stare') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('fmain.rgmnem', 'Tip mişcare') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('fmain.ldttol', 'De la:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('fmain.ldtig', 'Până la:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('fmain.btnfilter', 'Căutare') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('fmain.btnfilternull', 'Resetare') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('fmain.btnfilternull.hint', 'Resetarea condiţiilor de căutare') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('fmain.acmjfilter', 'Căutare (F3)') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('fmain.btnfiltermore', 'Alte condiţii de căutare') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('ffilter.lSzallIdc', 'Aviz:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('cikk.edit', 'Articol') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('mnem.edit', 'Tip de mişcare') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('gk.edit', 'Vehicul') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('tmerleg.szemet', 'Impurităţi') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('tmerleg.viz', 'Umiditate') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('tmerleg.levonas', 'Deducere') MATCHING (KOD);

-- More search conditions of the ticket list.
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('ffilter.caption', 'További keresési feltételek') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('ffilter.lTol', 'Kezdő:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('ffilter.lIg', 'Záró:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('ffilter.btnok', 'OK') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('ffilter.btnvissza', 'Vissza') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('ffilter.caption', 'More search conditions') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('ffilter.lTol', 'From:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('ffilter.lIg', 'To:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('ffilter.btnok', 'OK') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('ffilter.btnvissza', 'Back') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('ffilter.caption', 'Alte condiţii de căutare') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('ffilter.lTol', 'De la:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('ffilter.lIg', 'Până la:') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('ffilter.btnok', 'OK') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('ffilter.btnvissza', 'Înapoi') MATCHING (KOD);
