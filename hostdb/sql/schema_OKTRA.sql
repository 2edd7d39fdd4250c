-- Schema OKTRA: the ERP's session hand-over table.

-- The host program writes one row per connection parameter ('*BDE*' + name)
-- before it hands its session over; the module consumes and deletes them.
-- Other rows belong to the host.
CREATE TABLE OKTRA.OKTRA_SESSION (
  NAME     VARCHAR2(100) NOT NULL,
  C_VALUE  VARCHAR2(4000),
  N_VALUE  NUMBER
);
CREATE INDEX OKTRA.IX_OKTRA_SESSION_NAME ON OKTRA_SESSION (NAME);
