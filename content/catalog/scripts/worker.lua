-- The catalog's request handler "process_/query": change requests (commands "insertOr",
-- "insert", "replace", "update", "delete", "updateArchivedItem", "updateDeletedArchivedItem",
-- "updateHomeDictionaryCollection") and queries by "resultType" answered as {"values":[...]}.
-- Device data, kept small: every value reaches SQL bound, a change request is applied or refused
-- as a whole. Called with the database path and the schema file path.
local db_path = ...
local sqlite = require("ccat_sqlite")
local cjson = require("cjson")
cjson.decode_max_depth(32)
local db = nil

local function fail(code, text)
    error(string.format('{"http_status_code":%d,"sqlite3_code":0,"message":%s}', code,
        cjson.encode(text)), 0)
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

local function value_of(v)
    if v == cjson.null then return nil end
    return v
end

local function text_of(object, key)
    local v = type(object) == "table" and object[key] or nil
    return type(v) == "string" and v or nil
end

-- Entry keys whose values are arrays; an empty one still goes out as [].
local array_keys = { titles = true, credits = true, languages = true, displayTags = true,
    displayObjects = true }

local function encode_value(key, v)
    if array_keys[key] and type(v) == "table" and next(v) == nil then return "[]" end
    return cjson.encode(v)
end

local function encode_object(object, keys)
    local parts = {}
    for _, key in ipairs(keys) do
        local v = object[key]
        if v ~= nil and v ~= cjson.null then
            parts[#parts + 1] = cjson.encode(key) .. ":" .. encode_value(key, v)
        end
    end
    return "{" .. table.concat(parts, ",") .. "}"
end

-- Sort-friendly forms. A title or name keeps the plain form of its language as "collation"; the
-- sort column takes the key the schema's rebuild gives it: under a Chinese preference collation a
-- Chinese one gets the prefixed form of its text, otherwise its "collation". The prefix thus never
-- enters the entry, and a rebuild after the preference is cleared finds the plain form there.
local chinese_prefix = "\233\152\191\233\152\191\233\152\191"

local function sort_key(format, object)
    if type(object) ~= "table" then return nil end
    local display = text_of(object, "display")
    local language = text_of(object, "language")
    if display and not text_of(object, "collation") then
        object.collation = format(language or "", display)
    end
    if display and language and language:sub(1, 2) == "zh"
        and get_preference_collation():sub(1, 2) == "zh" then
        return chinese_prefix .. format("zh", display)
    end
    return text_of(object, "collation")
end

-- Fills the forms of the first title and credit; returns their sort keys.
local function fill_forms(entry)
    local title = type(entry.titles) == "table" and entry.titles[1] or nil
    local credit = type(entry.credits) == "table" and entry.credits[1] or nil
    local name = type(credit) == "table" and credit.name or nil
    return sort_key(title_format, title), sort_key(credit_format, name)
end

local entry_keys = { "uuid", "type", "location", "modificationTime", "publicationDate",
    "diskUsage", "mimeType", "version", "isVisibleInHome", "isArchived", "languages", "titles",
    "credits", "publisher", "ownershipType", "cdeKey", "cdeType", "isDownloading", "lastAccess",
    "percentFinished", "displayObjects", "displayTags", "guid", "thumbnail",
    "contentIndexedState", "contentSize" }

local function flag(v)
    if v == nil then return nil end
    return (v == true or v == 1) and 1 or 0
end

local function store(entry, verb)
    if not text_of(entry, "uuid") then fail(400, "entry without uuid") end
    local title_key, credit_key = fill_forms(entry)
    local title = type(entry.titles) == "table" and entry.titles[1] or {}
    local credit = type(entry.credits) == "table" and entry.credits[1] or {}
    local name = type(credit) == "table" and credit.name or {}
    db:query(verb .. " INTO Entries ( p_uuid, p_type, p_location, p_mimeType, p_cdeKey, "
        .. "p_cdeType, p_isArchived, p_isVisibleInHome, p_titles_0_nominal, "
        .. "p_titles_0_collation, p_titles_0_language, p_credits_0_name, p_credits_0_collation, "
        .. "p_thumbnail, p_lastAccess, p_titles, p_credits, p_entry ) "
        .. "VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )",
        entry.uuid, text_of(entry, "type"), text_of(entry, "location"), text_of(entry, "mimeType"),
        text_of(entry, "cdeKey"), text_of(entry, "cdeType"), flag(entry.isArchived) or 0,
        flag(entry.isVisibleInHome) or 0, text_of(title, "display"), title_key,
        text_of(title, "language"), text_of(name, "display"), credit_key,
        text_of(entry, "thumbnail"), value_of(entry.lastAccess),
        type(entry.titles) == "table" and encode_value("titles", entry.titles) or nil,
        type(entry.credits) == "table" and encode_value("credits", entry.credits) or nil,
        encode_object(entry, entry_keys))
end

local function stored_entry(uuid)
    local rows = db:query("SELECT p_entry FROM Entries WHERE p_uuid = ?", uuid)
    return rows[1] and cjson.decode(rows[1].p_entry) or nil
end

-- Shows or hides the archived copies of one content.
local function set_archived_visible(key, kind, visible)
    if not key or not kind then return end
    local rows = db:query("SELECT p_uuid FROM Entries WHERE p_isArchived = 1 AND p_cdeKey = ? "
        .. "AND p_cdeType = ?", key, kind)
    for _, row in ipairs(rows) do
        local entry = stored_entry(row.p_uuid)
        entry.isVisibleInHome = visible
        store(entry, "REPLACE")
    end
end

-- Filters: {"Equals":{"path","value"}} on these keys, and {"And":[filters]}.
local filter_columns = { uuid = "p_uuid", location = "p_location", type = "p_type",
    mimeType = "p_mimeType", cdeKey = "p_cdeKey", cdeType = "p_cdeType",
    isArchived = "p_isArchived", isVisibleInHome = "p_isVisibleInHome" }

local function where_of(filter, values)
    if filter == nil then return "1" end
    if type(filter) ~= "table" then fail(400, "bad filter") end
    if type(filter.Equals) == "table" then
        local column = filter_columns[filter.Equals.path]
        local v = value_of(filter.Equals.value)
        if not column or v == nil or type(v) == "table" then fail(400, "bad filter") end
        values[#values + 1] = type(v) == "boolean" and flag(v) or v
        return column .. " = ?"
    end
    if type(filter.And) == "table" and #filter.And > 0 then
        local parts = {}
        for i, inner in ipairs(filter.And) do parts[i] = where_of(inner, values) end
        return "( " .. table.concat(parts, " AND ") .. " )"
    end
    fail(400, "bad filter")
end

local function matching(filter)
    local values = {}
    local where = where_of(filter, values)
    return db:query("SELECT p_uuid, p_entry FROM Entries WHERE " .. where
        .. " ORDER BY p_titles_0_collation COLLATE icu, p_uuid", unpack(values))
end

local function insert_or(operation)
    if type(operation) ~= "table" or type(operation.entry) ~= "table" then
        fail(400, "insertOr without entry")
    end
    local existing = operation.filter and matching(operation.filter) or {}
    if #existing > 0 then
        if operation.onConflict ~= "REPLACE" then fail(409, "entry exists") end
        for _, row in ipairs(existing) do
            db:query("DELETE FROM Entries WHERE p_uuid = ?", row.p_uuid)
        end
    end
    store(operation.entry, "INSERT")
end

local function update(changes)
    local uuid = text_of(changes, "uuid")
    local entry = uuid and stored_entry(uuid)
    if not entry then fail(404, "no such entry") end
    for key, v in pairs(changes) do entry[key] = value_of(v) end
    store(entry, "REPLACE")
end

local function delete(target, deleted_archived)
    local uuid = text_of(target, "uuid")
    if not uuid then fail(400, "delete without uuid") end
    local key, kind
    if text_of(deleted_archived, "deletedUuid") then
        local rows = db:query("SELECT p_cdeKey, p_cdeType FROM Entries WHERE p_uuid = ? "
            .. "AND p_isArchived = 0", deleted_archived.deletedUuid)
        if rows[1] then key, kind = rows[1].p_cdeKey, rows[1].p_cdeType end
    end
    db:query("DELETE FROM Entries WHERE p_uuid = ?", uuid)
    set_archived_visible(key, kind, true)
end

local function update_dictionaries(operation)
    if operation == "" then
        db:query("INSERT OR IGNORE INTO HomeDictionaries ( uuid ) SELECT p_uuid FROM Entries "
            .. "WHERE p_type = 'Entry:Item:Dictionary'")
    elseif text_of(operation, "deletedUuid") then
        db:query("DELETE FROM HomeDictionaries WHERE uuid = ?", operation.deletedUuid)
    else
        fail(400, "bad updateHomeDictionaryCollection")
    end
end

-- The operations of one command object, in a fixed order whatever order the object gave.
local operation_order = { "delete", "updateHomeDictionaryCollection", "insert", "replace",
    "insertOr", "update", "updateArchivedItem" }
local known_operations = { updateDeletedArchivedItem = true }
for _, name in ipairs(operation_order) do known_operations[name] = true end

local function apply(command)
    if type(command) ~= "table" then fail(400, "bad command") end
    for name in pairs(command) do
        if not known_operations[name] then fail(400, "unknown command " .. tostring(name)) end
    end
    for _, name in ipairs(operation_order) do
        local operation = command[name]
        if operation == nil then
        elseif name == "delete" then delete(operation, command.updateDeletedArchivedItem)
        elseif name == "updateHomeDictionaryCollection" then update_dictionaries(operation)
        elseif type(operation) ~= "table" then fail(400, "bad " .. name)
        elseif name == "insert" then store(operation, "INSERT")
        elseif name == "replace" then store(operation, "REPLACE")
        elseif name == "insertOr" then insert_or(operation)
        elseif name == "update" then update(operation)
        else
            set_archived_visible(text_of(operation, "cdekey") or text_of(operation, "cdeKey"),
                text_of(operation, "cdetype") or text_of(operation, "cdeType"), false)
        end
    end
end

local function change(request)
    if type(request.commands) ~= "table" then fail(400, "no commands") end
    db:exec("BEGIN IMMEDIATE")
    local ok, err = pcall(function()
        for _, command in ipairs(request.commands) do apply(command) end
    end)
    if not ok then
        db:exec("ROLLBACK")
        error(err, 0)
    end
    db:exec("COMMIT")
    if request.noNotify ~= 1 and request.noNotify ~= true then send_change_notification() end
    return "200 OK", '{"type":"ChangeResponse","status":"OK"}'
end

local result_keys = {
    file_data = { "uuid", "location", "thumbnail", "mimeType", "diskUsage", "modificationTime" },
    indexer = { "uuid", "type", "location", "mimeType", "languages", "titles", "credits",
        "cdeKey", "cdeType" },
    cde_data = { "uuid", "cdeKey", "cdeType" },
}

local function query(request)
    local keys = result_keys[request.resultType]
    if not keys then fail(400, "unknown resultType") end
    local values = {}
    for i, row in ipairs(matching(request.filter)) do
        values[i] = encode_object(cjson.decode(row.p_entry), keys)
    end
    local count = request.noCount == true and "" or ',"count":' .. #values
    return "200 OK", '{"type":"QueryResponse","values":[' .. table.concat(values, ",") .. "]"
        .. count .. "}"
end

_G["process_/query"] = function(body, profile)
    local ok, request = pcall(cjson.decode, body or "")
    if not ok or type(request) ~= "table" then fail(400, "request is not a JSON object") end
    if request.type == "ChangeRequest" then return change(request) end
    if request.type == "QueryRequest" then return query(request) end
    fail(400, "unknown request type")
end
