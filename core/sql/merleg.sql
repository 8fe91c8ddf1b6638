-- Weighing database: tickets, master data, stored files, state values and its own
-- translation tables.
--
-- Encoded into merleg.up by zorbup at build time; every statement becomes one script line.
-- The script only ever grows: a later release appends its changes at the end (an edited
-- earlier statement would never run on an existing database). The last statement sets the
-- database version to the release's short version text (@DBVER@ is filled in by zorbup).
--
-- An interrupted run goes on with the first statement that did not commit: a new database
-- is built beside its file and takes its place only when the script has run to its end, and
-- on an existing one each statement commits together with the stored counter. Still write
-- statements that survive running twice where it costs nothing (RECREATE for the tables and
-- sequences the release creates, never for one that an earlier release made; CREATE OR
-- ALTER for triggers; UPDATE OR INSERT for rows): the statements that create VX itself do
-- run again after an interruption.
-- Rules for this file: one statement per terminator; "--" comments on lines of their own;
-- PSQL bodies between SET TERM ^ ; and SET TERM ; ^ (they travel as "|" lines).
-- The file is also a valid isql script apart from @DBVER@.

RECREATE TABLE VX (
  KOD VARCHAR(80) NOT NULL,
  ERTEK VARCHAR(4000),
  CONSTRAINT PK_VX PRIMARY KEY (KOD)
);

RECREATE TABLE TFILE (
  KOD VARCHAR(80) NOT NULL,
  ERTEK BLOB SUB_TYPE 0,
  CONSTRAINT PK_TFILE PRIMARY KEY (KOD)
);

RECREATE TABLE TLANGHU (
  KOD VARCHAR(80) NOT NULL,
  NEV VARCHAR(255),
  CONSTRAINT PK_TLANGHU PRIMARY KEY (KOD)
);

RECREATE TABLE TLANGEN (
  KOD VARCHAR(80) NOT NULL,
  NEV VARCHAR(255),
  CONSTRAINT PK_TLANGEN PRIMARY KEY (KOD)
);

RECREATE TABLE TLANGRO (
  KOD VARCHAR(80) NOT NULL,
  NEV VARCHAR(255),
  CONSTRAINT PK_TLANGRO PRIMARY KEY (KOD)
);

-- Weighing tickets. FLAG: '' open, 'C' closed, 'D' voided.
RECREATE TABLE TMERLEG (
  MERLEGID INTEGER NOT NULL,
  PRE VARCHAR(3),
  MEV INTEGER DEFAULT 0 NOT NULL,
  MSRSZ INTEGER DEFAULT 0 NOT NULL,
  FLAG VARCHAR(1) DEFAULT '',
  FRSZ VARCHAR(30),
  CIKK INTEGER,
  MNEM INTEGER,
  MNEMTIPUS VARCHAR(1),
  PARTNER INTEGER,
  FUVAR INTEGER,
  DB INTEGER,
  BTTO INTEGER,
  TARA INTEGER,
  NETTO INTEGER,
  LEVOK SMALLINT,
  LEVONAS INTEGER,
  KEZIBTTO SMALLINT,
  KEZITARA SMALLINT,
  BTTOIDO TIMESTAMP,
  TARAIDO TIMESTAMP,
  SZARITALG SMALLINT,
  SZEMET DOUBLE PRECISION,
  VIZ DOUBLE PRECISION,
  ELOROSTA INTEGER,
  ROSTA INTEGER,
  VIZELVONAS INTEGER,
  TISZTA INTEGER,
  CRIDO TIMESTAMP,
  PRINTIDO TIMESTAMP,
  MEGJ VARCHAR(80),
  SZALLIDC VARCHAR(20),
  SZALLIDO TIMESTAMP,
  DEF BLOB SUB_TYPE 1,
  BIMG BLOB SUB_TYPE 1,
  TIMG BLOB SUB_TYPE 1,
  SZINKRON SMALLINT,
  CONSTRAINT PK_TMERLEG PRIMARY KEY (MERLEGID)
);

-- Two stations closing tickets at the same moment must not get the same number: a closed
-- or voided ticket's (MEV, MSRSZ) is unique. Open tickets (MEV and MSRSZ 0) give NULL keys,
-- which a unique index allows any number of times.
CREATE UNIQUE INDEX UX_TMERLEG_SORSZAM ON TMERLEG
  COMPUTED BY (IIF(FLAG IN ('C', 'D') OR MEV <> 0, MEV || '/' || MSRSZ, NULL));

-- A delivery note number is given once; empty and NULL mean none.
CREATE UNIQUE INDEX UX_TMERLEG_SZALLIDC ON TMERLEG
  COMPUTED BY (NULLIF(TRIM(SZALLIDC), ''));

CREATE INDEX IDX_TMERLEG_CRIDO ON TMERLEG (CRIDO);
CREATE INDEX IDX_TMERLEG_PRINTIDO ON TMERLEG (PRINTIDO);
CREATE INDEX IDX_TMERLEG_FLAG ON TMERLEG (FLAG);
CREATE INDEX IDX_TMERLEG_FRSZ ON TMERLEG (FRSZ);

RECREATE TABLE TPARTNER (
  PARTNERID INTEGER NOT NULL,
  PARTNERNEV VARCHAR(50) NOT NULL,
  ADOSZAM VARCHAR(30),
  CIM_ORSZAG VARCHAR(2),
  CIM_IRSZAM VARCHAR(8),
  CIM_VAROS VARCHAR(50),
  CIM_UTCA VARCHAR(50),
  TEL VARCHAR(50),
  EMAIL VARCHAR(50),
  MEGJ VARCHAR(50),
  AKTIV SMALLINT,
  CONSTRAINT PK_TPARTNER PRIMARY KEY (PARTNERID)
);
CREATE INDEX IDX_TPARTNERNEV ON TPARTNER (PARTNERNEV);

RECREATE TABLE TCIKK (
  CIKKID INTEGER NOT NULL,
  CIKKNEV VARCHAR(50) NOT NULL,
  MEGJ VARCHAR(50),
  VIZ DOUBLE PRECISION,
  VIZFAKTOR DOUBLE PRECISION,
  TARVESZT DOUBLE PRECISION,
  MEGYS VARCHAR(8),
  VTSZ VARCHAR(8),
  AKTIV SMALLINT,
  CONSTRAINT PK_TCIKK PRIMARY KEY (CIKKID)
);
CREATE INDEX IDXCIKKNEV ON TCIKK (CIKKNEV);

RECREATE TABLE TMNEM (
  MNEMID INTEGER NOT NULL,
  ROVIDNEV VARCHAR(8) NOT NULL,
  HOSSZUNEV VARCHAR(50) NOT NULL,
  TIPUS VARCHAR(1),
  SZARIT SMALLINT,
  DB SMALLINT,
  KONTENER SMALLINT,
  KALO SMALLINT,
  AKTIV SMALLINT,
  DEF BLOB SUB_TYPE 1,
  SZALLMINTA VARCHAR(20),
  CONSTRAINT PK_TMNEM PRIMARY KEY (MNEMID)
);

RECREATE TABLE TGK (
  GKID INTEGER NOT NULL,
  FRSZ VARCHAR(20) NOT NULL,
  ORSZAG VARCHAR(3),
  FUVAR INTEGER,
  PARTNER INTEGER,
  DTARA INTEGER,
  DTARAIDO TIMESTAMP,
  JELLEG VARCHAR(1),
  MEGJ VARCHAR(80),
  AKTIV SMALLINT,
  CONSTRAINT PK_TGK PRIMARY KEY (GKID)
);
CREATE INDEX IDX_TGK_FRSZ ON TGK (FRSZ);

RECREATE TABLE TKOD (
  KODID INTEGER NOT NULL,
  TABLA VARCHAR(20) NOT NULL,
  NEV VARCHAR(255) NOT NULL,
  MEGJ VARCHAR(80),
  AKTIV SMALLINT,
  CONSTRAINT PK_TKOD PRIMARY KEY (KODID)
);
CREATE INDEX IDX_TKOD_TABLA ON TKOD (TABLA);

RECREATE TABLE TORSZAG (
  KOD VARCHAR(3) NOT NULL,
  NEV VARCHAR(50) NOT NULL,
  AKTIV SMALLINT,
  CONSTRAINT PK_TORSZAG PRIMARY KEY (KOD)
);

RECREATE TABLE TGKORSZAG (
  KOD VARCHAR(3) NOT NULL,
  NEV VARCHAR(50) NOT NULL,
  AKTIV SMALLINT,
  CONSTRAINT PK_TGKORSZAG PRIMARY KEY (KOD)
);

RECREATE TABLE TTELEP (
  TELEPID INTEGER NOT NULL,
  TELEPNEV VARCHAR(50),
  CONSTRAINT PK_TTELEP PRIMARY KEY (TELEPID)
);

RECREATE TABLE TEKAER (
  EKAERID INTEGER NOT NULL,
  EKAER VARCHAR(30),
  STAT VARCHAR(1),
  TIPUS VARCHAR(1),
  REASON VARCHAR(1),
  FRSZ VARCHAR(30),
  FRSZC VARCHAR(3),
  POT VARCHAR(30),
  POTC VARCHAR(3),
  CIKK INTEGER,
  ECIKK VARCHAR(30),
  ELADO INTEGER,
  VEVO INTEGER,
  FUVAROZO INTEGER,
  FELRAKO INTEGER,
  LERAKO INTEGER,
  SULY INTEGER,
  ERTEK INTEGER,
  FELIDO TIMESTAMP,
  LEIDO TIMESTAMP,
  DOCR TIMESTAMP,
  DOBEJ TIMESTAMP,
  DOFIN TIMESTAMP,
  DODEL TIMESTAMP,
  EDELPLAN VARCHAR(30),
  MERLEG INTEGER,
  MEGJ VARCHAR(80),
  CONSTRAINT PK_TEKAER PRIMARY KEY (EKAERID)
);

-- Assigned keys: one generator and one before-insert trigger per table.
RECREATE SEQUENCE GEN_TMERLEG_ID;
RECREATE SEQUENCE GEN_TPARTNER_ID;
RECREATE SEQUENCE GEN_TCIKK_ID;
RECREATE SEQUENCE GEN_TMNEM_ID;
RECREATE SEQUENCE GEN_TGK_ID;
RECREATE SEQUENCE GEN_TKOD_ID;
RECREATE SEQUENCE GEN_TTELEP_ID;
RECREATE SEQUENCE GEN_TEKAER_ID;

SET TERM ^ ;

CREATE OR ALTER TRIGGER TMERLEG_BI FOR TMERLEG ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.MERLEGID IS NULL) THEN
    NEW.MERLEGID = NEXT VALUE FOR GEN_TMERLEG_ID;
END^

CREATE OR ALTER TRIGGER TPARTNER_BI FOR TPARTNER ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.PARTNERID IS NULL) THEN
    NEW.PARTNERID = NEXT VALUE FOR GEN_TPARTNER_ID;
END^

CREATE OR ALTER TRIGGER TCIKK_BI FOR TCIKK ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.CIKKID IS NULL) THEN
    NEW.CIKKID = NEXT VALUE FOR GEN_TCIKK_ID;
END^

CREATE OR ALTER TRIGGER TMNEM_BI FOR TMNEM ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.MNEMID IS NULL) THEN
    NEW.MNEMID = NEXT VALUE FOR GEN_TMNEM_ID;
END^

CREATE OR ALTER TRIGGER TGK_BI FOR TGK ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.GKID IS NULL) THEN
    NEW.GKID = NEXT VALUE FOR GEN_TGK_ID;
END^

CREATE OR ALTER TRIGGER TKOD_BI FOR TKOD ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.KODID IS NULL) THEN
    NEW.KODID = NEXT VALUE FOR GEN_TKOD_ID;
END^

CREATE OR ALTER TRIGGER TTELEP_BI FOR TTELEP ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.TELEPID IS NULL) THEN
    NEW.TELEPID = NEXT VALUE FOR GEN_TTELEP_ID;
END^

CREATE OR ALTER TRIGGER TEKAER_BI FOR TEKAER ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.EKAERID IS NULL) THEN
    NEW.EKAERID = NEXT VALUE FOR GEN_TEKAER_ID;
END^

SET TERM ; ^

-- The database version that the program checks at start. A release that changes the
-- short version text appends another statement like this one.
UPDATE OR INSERT INTO VX (KOD, ERTEK) VALUES ('dbver', '@DBVER@') MATCHING (KOD);

-- The ticket list selects by state and period: open tickets by creation time, closed and
-- voided ones by closing time.
CREATE INDEX IDX_TMERLEG_FLAG_PRINTIDO ON TMERLEG (FLAG, PRINTIDO);
CREATE INDEX IDX_TMERLEG_FLAG_CRIDO ON TMERLEG (FLAG, CRIDO);

-- The statistics report's stored definitions. "statisztika": one section per grouping
-- criterion with the expression the grouped inner query uses (a), what the report shows (x)
-- and the join that looks the shown name up (join). "merlegjoin": the tables the ticket list
-- condition refers to by alias, joined into the inner query when the alias occurs in it.
UPDATE OR INSERT INTO TFILE (KOD, ERTEK) VALUES ('statisztika',
  '[partner]' || ASCII_CHAR(10) ||
  'a=a.partner' || ASCII_CHAR(10) ||
  'x=coalesce(p.partnernev, '''')' || ASCII_CHAR(10) ||
  'join=left join tpartner p on p.partnerid=xa.partner' || ASCII_CHAR(10) ||
  '[cikk]' || ASCII_CHAR(10) ||
  'a=a.cikk' || ASCII_CHAR(10) ||
  'x=coalesce(c.cikknev, '''')' || ASCII_CHAR(10) ||
  'join=left join tcikk c on c.cikkid=xa.cikk' || ASCII_CHAR(10) ||
  '[mnem]' || ASCII_CHAR(10) ||
  'a=a.mnem' || ASCII_CHAR(10) ||
  'x=coalesce(m.rovidnev, '''')' || ASCII_CHAR(10) ||
  'join=left join tmnem m on m.mnemid=xa.mnem' || ASCII_CHAR(10) ||
  '[fuvar]' || ASCII_CHAR(10) ||
  'a=a.fuvar' || ASCII_CHAR(10) ||
  'x=coalesce(f.partnernev, '''')' || ASCII_CHAR(10) ||
  'join=left join tpartner f on f.partnerid=xa.fuvar' || ASCII_CHAR(10) ||
  '[frsz]' || ASCII_CHAR(10) ||
  'a=a.frsz' || ASCII_CHAR(10) ||
  'x=xa.frsz' || ASCII_CHAR(10) ||
  'join=' || ASCII_CHAR(10) ||
  '[honap]' || ASCII_CHAR(10) ||
  'a=lpad(extract(year from a.printido), 4, ''0'') || ''.'' || lpad(extract(month from a.printido), 2, ''0'') as honap' || ASCII_CHAR(10) ||
  'x=xa.honap' || ASCII_CHAR(10) ||
  'join=') MATCHING (KOD);
UPDATE OR INSERT INTO TFILE (KOD, ERTEK) VALUES ('merlegjoin',
  '[x]' || ASCII_CHAR(10) ||
  'p.=left join tpartner p on p.partnerid=a.partner' || ASCII_CHAR(10) ||
  'f.=left join tpartner f on f.partnerid=a.fuvar' || ASCII_CHAR(10) ||
  'c.=left join tcikk c on c.cikkid=a.cikk' || ASCII_CHAR(10) ||
  'm.=left join tmnem m on m.mnemid=a.mnem') MATCHING (KOD);

-- Ticket history: one row per event of a ticket (created, weighed, edited, closed, voided,
-- restored, deleted, delivery note, automatic ticket) with the ticket's legally relevant
-- values after the event. The rows form one hash chain per database: HASH is the SHA-256 of
-- the row's canonical text, which holds PREVHASH, the HASH of row HISTID - 1. TICKETPREV is
-- the HISTID of the same ticket's previous row (0 for its first). The one-row head holds the
-- last HISTID and HASH; a writer locks it first, so stations append one after the other.
RECREATE TABLE THISTORY (
  HISTID BIGINT NOT NULL,
  MERLEGID INTEGER NOT NULL,
  TICKETPREV BIGINT DEFAULT 0 NOT NULL,
  EVENTKIND VARCHAR(12) NOT NULL,
  EVENTTIME TIMESTAMP NOT NULL,
  MACHINE VARCHAR(64),
  PRE VARCHAR(3),
  USERNAME VARCHAR(40),
  DETAILS BLOB SUB_TYPE 1,
  TICKETVALUES BLOB SUB_TYPE 1,
  PREVHASH VARCHAR(64) NOT NULL,
  HASH VARCHAR(64) NOT NULL,
  CONSTRAINT PK_THISTORY PRIMARY KEY (HISTID)
);
CREATE INDEX IDX_THISTORY_MERLEGID ON THISTORY (MERLEGID);
RECREATE TABLE THISTORYHEAD (
  ID INTEGER NOT NULL,
  HISTID BIGINT NOT NULL,
  HASH VARCHAR(64) NOT NULL,
  CONSTRAINT PK_THISTORYHEAD PRIMARY KEY (ID)
);
INSERT INTO THISTORYHEAD (ID, HISTID, HASH)
  SELECT 1, 0, '' FROM RDB$DATABASE WHERE NOT EXISTS (SELECT 1 FROM THISTORYHEAD WHERE ID = 1);

-- The traffic list's default columns (field=width in mm;flags, R right-aligned, B bold), used
-- while the site has not saved a column list of its own, and the list index with the traffic
-- list in it for a new site.
UPDATE OR INSERT INTO TFILE (KOD, ERTEK) VALUES ('def_forgalom',
  'mjegyid=22|PRINTIDO=31|FRSZ=20|CIKKNEV=28|PARTNERNEV=42|MNEMNEV=20|BTTO=18;R|TARA=18;R|NETTO=22;RB|MEGJ=44|')
  MATCHING (KOD);
INSERT INTO TFILE (KOD, ERTEK)
  SELECT 'deflistak', 'forgalom=Forgalom|' FROM RDB$DATABASE
  WHERE NOT EXISTS (SELECT 1 FROM TFILE WHERE KOD = 'deflistak');

-- Weighings a station kept in its local journal while the database was away: the journal
-- entry's id with the ticket it became, written in the ticket's own transaction, so that an
-- entry is stored once only, also when the station stops between storing and clearing its
-- journal. RECORDED is when the station journalled it.
RECREATE TABLE TJOURNAL (
  JOURNALID VARCHAR(40) NOT NULL,
  MERLEGID INTEGER NOT NULL,
  RECORDED TIMESTAMP,
  STORED TIMESTAMP,
  MACHINE VARCHAR(64),
  CONSTRAINT PK_TJOURNAL PRIMARY KEY (JOURNALID)
);
