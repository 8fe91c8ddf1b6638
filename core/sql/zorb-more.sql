-- Statements of the program database added after the files above had been run by
-- installations: options with their descriptions, and anything else that comes later. The
-- upgrade counts lines, so new statements go at the end of this file, never in between.
UPDATE OR INSERT INTO TPAR (KOD, ERTEK, DEF) VALUES ('meres.meresihatar', '100000', '100000') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('meres.meresihatar', 'A mérleg méréshatára (kg): kézzel ennél nagyobb súly nem írható be') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('meres.meresihatar', 'Capacity of the scale (kg): no larger weight may be typed in by hand') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('meres.meresihatar', 'Capacitatea cântarului (kg): nu se poate introduce manual o greutate mai mare') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('dbkapcsolat.nincs', 'Az adatbázis nem érhető el — újrakapcsolódás… (%s óta)') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('dbkapcsolat.nincs', 'The database cannot be reached — reconnecting… (since %s)') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('dbkapcsolat.nincs', 'Baza de date nu este accesibilă — reconectare… (din %s)') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('dbkapcsolat.cim', 'Adatbázis') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('dbkapcsolat.cim', 'Database') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('dbkapcsolat.cim', 'Bază de date') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('dbkapcsolat.muvelet', 'Az adatbázis nem érhető el, a művelet nem fejeződött be.|A program újra kapcsolódik; utána próbálja újra (egy félbeszakadt mentésnél előbb nézze meg, megtörtént-e).') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('dbkapcsolat.muvelet', 'The database cannot be reached; the action did not finish.|The program is reconnecting; try again afterwards (after an interrupted save, first check whether it was done).') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('dbkapcsolat.muvelet', 'Baza de date nu este accesibilă; operaţia nu s-a încheiat.|Programul se reconectează; încercaţi din nou după aceea (după o salvare întreruptă verificaţi mai întâi dacă s-a efectuat).') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('mjegymaslezarta', 'Ezt a mérlegjegyet közben egy másik állomás lezárta: %s.|Itt nem lett újra lezárva.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('mjegymaslezarta', 'Another station closed this ticket meanwhile: %s.|It was not closed again here.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('mjegymaslezarta', 'Între timp un alt post a închis acest tichet: %s.|Aici nu a fost închis din nou.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGHU (KOD, NEV) VALUES ('mjegymastorolte', 'Ezt a mérlegjegyet közben egy másik állomás törölte, nem lett lezárva.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGEN (KOD, NEV) VALUES ('mjegymastorolte', 'Another station deleted this ticket meanwhile; it was not closed.') MATCHING (KOD);
UPDATE OR INSERT INTO TLANGRO (KOD, NEV) VALUES ('mjegymastorolte', 'Între timp un alt post a şters acest tichet; nu a fost închis.') MATCHING (KOD);
