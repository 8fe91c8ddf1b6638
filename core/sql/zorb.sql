-- Program database: options, users, translations and state values.
--
-- Encoded into zorb.up by zorbup at build time; every statement becomes one script line.
-- The script only ever grows: a later release appends its changes at the end.
-- An interrupted run goes on with the first statement that did not commit: a new database
-- is built beside its file and takes its place only when the script has run to its end, and
-- on an existing one each statement commits together with the stored counter. Still write
-- statements that survive running twice where it costs nothing (RECREATE for the tables and
-- sequences the release creates, never for one that an earlier release made; CREATE OR
-- ALTER for triggers; UPDATE OR INSERT for rows): the statements that create VX itself do
-- run again after an interruption.
-- Rules for this file: one statement per terminator; "--" comments on lines of their own;
-- PSQL bodies between SET TERM ^ ; and SET TERM ; ^ (they travel as "|" lines).
-- The seed rows follow in zorb-params.sql and zorb-lang.sql.

RECREATE TABLE VX (
  KOD VARCHAR(80) NOT NULL,
  ERTEK VARCHAR(4000),
  CONSTRAINT PK_VX PRIMARY KEY (KOD)
);

-- Options; the column order KOD, ERTEK, DEF is relied upon when the table is loaded.
RECREATE TABLE TPAR (
  KOD VARCHAR(50) NOT NULL,
  ERTEK VARCHAR(100),
  DEF VARCHAR(100),
  CONSTRAINT PK_TPAR PRIMARY KEY (KOD)
);

RECREATE TABLE TUSER (
  USERID INTEGER NOT NULL,
  USERNEV VARCHAR(50) NOT NULL,
  USERTELJES VARCHAR(80),
  USERPW VARCHAR(50),
  AKTIV SMALLINT,
  FADMIN SMALLINT,
  FOPCIO SMALLINT,
  HIDDEN SMALLINT DEFAULT 0,
  CONSTRAINT PK_TUSER PRIMARY KEY (USERID)
);
CREATE INDEX IDX_TUSER1 ON TUSER (USERNEV);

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

RECREATE SEQUENCE GEN_TUSER_ID;

SET TERM ^ ;

CREATE OR ALTER TRIGGER TUSER_BI FOR TUSER ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.USERID IS NULL) THEN
    NEW.USERID = NEXT VALUE FOR GEN_TUSER_ID;
  IF (NEW.HIDDEN IS NULL) THEN
    NEW.HIDDEN = 0;
END^

SET TERM ; ^
