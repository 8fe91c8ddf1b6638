-- Statements of the program database added after the files above had been run by
-- installations: options with their descriptions, and anything else that comes later. The
-- upgrade counts lines, so new statements go at the end of this file, never in between.
UPDATE OR INSERT INTO TPAR (KOD, ERTEK, DEF) VALUES ('meres.meresihatar', '100000', '100000') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('meres.meresihatar', 'A mérleg méréshatára (kg): kézzel ennél nagyobb súly nem írható be') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('meres.meresihatar', 'Capacity of the scale (kg): no larger weight may be typed in by hand') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('meres.meresihatar', 'Capacitatea cântarului (kg): nu se poate introduce manual o greutate mai mare') MATCHING (KOD);
