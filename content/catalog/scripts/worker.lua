-- The catalog's request handlers. Called with the database path and the schema file path.
local db_path = ...
local sqlite = require("ccat_sqlite")
local db = nil

local function fail(code, text)
    error(string.format('{"http_status_code":%d,"sqlite3_code":0,"message":"%s"}', code, text), 0)
end

local function quote(text)
    return '"' .. tostring(text):gsub('[%c"\\]', function(c)
        return string.format("\\u%04x", c:byte())
    end) .. '"'
end

function open_db_connection()
    db = sqlite.open(db_path)
    install_icu_collator(db)
end

function close_db_connection()
    if db then
        db:close()
        db = nil
    end
end

function finalize()
    close_db_connection()
end

-- Titles in catalog order, optionally only those starting with the request text.
_G["process_/query"] = function(request, profile)
    local rows
    if request and #request > 0 then
        rows = db:query("SELECT p_titles_0_nominal AS t FROM Entries WHERE p_titles_0_nominal LIKE ? || '%' "
            .. "ORDER BY p_titles_0_collation COLLATE icu", request)
    else
        rows = db:query("SELECT p_titles_0_nominal AS t FROM Entries ORDER BY p_titles_0_collation COLLATE icu")
    end
    local out = {}
    for i, row in ipairs(rows) do
        out[i] = quote(row.t)
    end
    return "200 OK", '{"titles":[' .. table.concat(out, ",") .. ']}'
end

-- Adds an entry: "<title>\t<language>"; answers its new id.
_G["process_/insert"] = function(request, profile)
    if not request then
        fail(400, "no entry")
    end
    local title, language = request:match("^([^\t]*)\t?(.*)$")
    local id = get_uuid()
    local collation = title_format(language, title)
    db:query("INSERT INTO Entries ( p_uuid, p_titles_0_nominal, p_titles_0_collation, p_titles_0_language ) "
        .. "VALUES ( ?, ?, ?, ? )", id, title, collation, language)
    send_change_notification()
    return "201 Created", '{"uuid":' .. quote(id) .. '}'
end
