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
-- A weighing database of the database menu that does not open: the program goes back to
-- the database it had, or ends when that one does not open again either.
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('m.dbvaltas.hiba', 'A(z) %s adatbázis nem nyitható meg.|%s||A program a korábbi adatbázissal dolgozik tovább.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('m.dbvaltas.ures', 'A zorbp.ini [db] szakaszában a(z) %s bejegyzés nem nevez meg adatbázist.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('m.dbvaltas.vege', 'A(z) %s adatbázis nem nyitható meg.|%s||A korábbi adatbázis sem nyitható meg újra.|%s||Nincs használható mérlegadatbázis, a program leáll.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('m.dbvaltas.hiba', 'The database %s could not be opened.|%s||The program goes on with the database it had.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('m.dbvaltas.ures', 'The entry %s of section [db] of zorbp.ini names no database.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('m.dbvaltas.vege', 'The database %s could not be opened.|%s||The database in use before cannot be opened again either.|%s||No weighing database can be used; the program ends.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('m.dbvaltas.hiba', 'Baza de date %s nu a putut fi deschisă.|%s||Programul continuă cu baza de date anterioară.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('m.dbvaltas.ures', 'Intrarea %s din secţiunea [db] a fişierului zorbp.ini nu numeşte nicio bază de date.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('m.dbvaltas.vege', 'Baza de date %s nu a putut fi deschisă.|%s||Nici baza de date anterioară nu mai poate fi deschisă.|%s||Nu există nicio bază de date de cântărire utilizabilă; programul se închide.') MATCHING (KOD);
-- Users the user editor does not save: no login name, a name that is taken (in any letter
-- case), and the last active user who may administer users losing that right.
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('m.user.nevures', 'Adja meg a felhasználó nevét!') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('m.user.nevfoglalt', 'Már van %s nevű felhasználó (a kis- és nagybetű nem számít)!') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('m.user.utolsoadmin', 'Ő az egyetlen aktív felhasználó, aki a felhasználókat adminisztrálhatja: ezt a jogát nem veszítheti el, és nem lehet inaktív.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('m.user.nevures', 'Please enter the user''s login name!') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('m.user.nevfoglalt', 'There is already a user named %s (letter case does not count)!') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('m.user.utolsoadmin', 'This is the only active user who may administer users: that right cannot be taken away and the user cannot be made inactive.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('m.user.nevures', 'Introduceţi numele de utilizator!') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('m.user.nevfoglalt', 'Există deja un utilizator cu numele %s (literele mari şi mici nu contează)!') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('m.user.utolsoadmin', 'Acesta este singurul utilizator activ care poate administra utilizatorii: dreptul nu poate fi retras şi utilizatorul nu poate fi dezactivat.') MATCHING (KOD);
-- Help, manual and F1 when the document is missing or no program on the system opens it.
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('m.sugo.cim', 'Súgó') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('m.sugo.nincsfajl', 'A fájl nem található:|%s') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('m.sugo.nincsnezo', 'Ezen a gépen nincs program, amely megnyitná ezt a fájlt:|%s') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('m.sugo.cim', 'Help') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('m.sugo.nincsfajl', 'The file cannot be found:|%s') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('m.sugo.nincsnezo', 'There is no program on this computer that opens this file:|%s') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('m.sugo.cim', 'Ajutor') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('m.sugo.nincsfajl', 'Fişierul nu poate fi găsit:|%s') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('m.sugo.nincsnezo', 'Pe acest calculator nu există niciun program care să deschidă acest fişier:|%s') MATCHING (KOD);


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
