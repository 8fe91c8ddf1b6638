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
