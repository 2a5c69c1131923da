-- Prepares a catalog database from its schema file. Called with the database path and the
-- schema file path.
local db_path, schema_path = ...
local sqlite = require("ccat_sqlite")

local schema_file = assert(io.open(schema_path, "r"))
local schema = schema_file:read("*a")
schema_file:close()

local db = sqlite.open(db_path)
if db_path:match("cc%.db$") then
    install_icu_collator(db)
end
db:exec(schema)
db:close()
