-- Oracle built-ins orafce leaves out or types too narrowly, in schema hostdb
-- (on the search path after orafce's "oracle"). DECODE compares its expression
-- with each search value of any compatible type (a number column with a whole
-- literal) and gives results of their own type; two nulls are equal. Statements
-- end with a line holding only "/".

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 anyelement) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 anyelement, d anyelement) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 ELSE d END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 text, d text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 ELSE d END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 anyelement, s2 anycompatible, r2 anyelement) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 text, s2 anycompatible, r2 text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 anyelement, s2 anycompatible, r2 anyelement, d anyelement) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 ELSE d END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 text, s2 anycompatible, r2 text, d text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 ELSE d END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 anyelement, s2 anycompatible, r2 anyelement, s3 anycompatible, r3 anyelement) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 WHEN e = s3 OR (e IS NULL AND s3 IS NULL) THEN r3 END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 text, s2 anycompatible, r2 text, s3 anycompatible, r3 text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 WHEN e = s3 OR (e IS NULL AND s3 IS NULL) THEN r3 END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 anyelement, s2 anycompatible, r2 anyelement, s3 anycompatible, r3 anyelement, d anyelement) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 WHEN e = s3 OR (e IS NULL AND s3 IS NULL) THEN r3 ELSE d END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 text, s2 anycompatible, r2 text, s3 anycompatible, r3 text, d text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 WHEN e = s3 OR (e IS NULL AND s3 IS NULL) THEN r3 ELSE d END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 anyelement, s2 anycompatible, r2 anyelement, s3 anycompatible, r3 anyelement, s4 anycompatible, r4 anyelement) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 WHEN e = s3 OR (e IS NULL AND s3 IS NULL) THEN r3 WHEN e = s4 OR (e IS NULL AND s4 IS NULL) THEN r4 END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 text, s2 anycompatible, r2 text, s3 anycompatible, r3 text, s4 anycompatible, r4 text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 WHEN e = s3 OR (e IS NULL AND s3 IS NULL) THEN r3 WHEN e = s4 OR (e IS NULL AND s4 IS NULL) THEN r4 END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 anyelement, s2 anycompatible, r2 anyelement, s3 anycompatible, r3 anyelement, s4 anycompatible, r4 anyelement, d anyelement) RETURNS anyelement
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 WHEN e = s3 OR (e IS NULL AND s3 IS NULL) THEN r3 WHEN e = s4 OR (e IS NULL AND s4 IS NULL) THEN r4 ELSE d END $$
/

CREATE OR REPLACE FUNCTION hostdb.decode(e anycompatible, s1 anycompatible, r1 text, s2 anycompatible, r2 text, s3 anycompatible, r3 text, s4 anycompatible, r4 text, d text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN e = s1 OR (e IS NULL AND s1 IS NULL) THEN r1 WHEN e = s2 OR (e IS NULL AND s2 IS NULL) THEN r2 WHEN e = s3 OR (e IS NULL AND s3 IS NULL) THEN r3 WHEN e = s4 OR (e IS NULL AND s4 IS NULL) THEN r4 ELSE d END $$
/

-- ROUND and MOD of numbers, whatever the types of their arguments (bind
-- parameters arrive untyped): ROUND half away from zero, MOD(m, 0) = m.
CREATE OR REPLACE FUNCTION hostdb.round(n numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(n) $$
/
CREATE OR REPLACE FUNCTION hostdb.round(n numeric, places numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT pg_catalog.round(n, places::int) $$
/
CREATE OR REPLACE FUNCTION hostdb.mod(m numeric, n numeric) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN n = 0 THEN m ELSE pg_catalog.mod(m, n) END $$
/

-- TO_CHAR of a number with NLS_NUMERIC_CHARACTERS, as the export labels' number
-- columns ask for it ('NLS_NUMERIC_CHARACTERS='',.''': decimal comma, group
-- point): the format's D and G print the characters named there. The server's
-- own D and G are '.' and ',' (C locale); a format without D or G is as written.
CREATE OR REPLACE FUNCTION hostdb.to_char(n numeric, fmt text, nls text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
SELECT CASE WHEN fmt ~* '[DG]' AND m IS NOT NULL THEN translate(pg_catalog.to_char(n, fmt), '.,', m[1] || m[2])
            ELSE pg_catalog.to_char(n, fmt) END
FROM (SELECT regexp_match(nls, '=\s*''(.)(.)''') AS m) c $$
/
