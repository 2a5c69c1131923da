// Lua module "pixregionlua": pixel regions over pixman's 32-bit regions.
#include <pixman.h>
#include <stdio.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Exposes pixman regions to Lua as userdata that share one metatable, registered under this name.
// push creates every region and check accepts only userdata with that metatable, so the methods
// can use the pointer directly. The + and - operators build a new region and leave their operands
// alone, and Lua's collector releases each region through gc. A region must therefore be in an
// initialised state whenever Lua may raise an error or collect.
const char kMeta[] = "pixman.region";

pixman_region32_t* check(lua_State* L, int index) {
    return static_cast<pixman_region32_t*>(luaL_checkudata(L, index, kMeta));
}

pixman_region32_t* push(lua_State* L) {
    auto* region = static_cast<pixman_region32_t*>(lua_newuserdata(L, sizeof(pixman_region32_t)));
    // Initialised before the metatable is attached, so gc can never meet raw memory.
    pixman_region32_init(region);
    luaL_getmetatable(L, kMeta);
    lua_setmetatable(L, -2);
    return region;
}

int newRegion(lua_State* L) {
    int count = lua_gettop(L);
    if (count == 0) {
        push(L);
        return 1;
    }
    if (count != 4) return luaL_error(L, "invalid number of arguments (%d)", count);
    int x = luaL_checkint(L, 1);
    int y = luaL_checkint(L, 2);
    int width = luaL_checkint(L, 3);
    int height = luaL_checkint(L, 4);
    // Must be stopped before the cast below, which would turn -1 into 4294967295. luaL_argerror
    // does not return.
    if (width < 0) luaL_argerror(L, 3, "negative value");
    if (height < 0) luaL_argerror(L, 4, "negative value");
    pixman_region32_t* region = push(L);
    // Closes the empty region from push before its storage is set up again as a rectangle. No Lua
    // call comes in between, so the collector cannot see it half made.
    pixman_region32_fini(region);
    pixman_region32_init_rect(region, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height));
    return 1;
}

int gc(lua_State* L) {
    pixman_region32_fini(check(L, 1));
    return 0;
}

// Answers two corners, not a size; x2 and y2 lie just outside the region. Rows 5 to 9 of a 10-wide
// square give 0,5,10,10.
int extents(lua_State* L) {
    pixman_box32_t* box = pixman_region32_extents(check(L, 1));
    lua_pushinteger(L, box->x1);
    lua_pushinteger(L, box->y1);
    lua_pushinteger(L, box->x2);
    lua_pushinteger(L, box->y2);
    return 4;
}

int isempty(lua_State* L) {
    lua_pushboolean(L, !pixman_region32_not_empty(check(L, 1)));
    return 1;
}

int combine(lua_State* L, bool unite) {
    pixman_region32_t* a = check(L, 1);
    pixman_region32_t* b = check(L, 2);
    // Pushed once both operands have passed their checks; from here Lua owns the result, even if
    // an error is raised.
    pixman_region32_t* result = push(L);
    bool ok = unite ? pixman_region32_union(result, a, b) : pixman_region32_subtract(result, a, b);
    if (!ok) {
        // Puts the result back to a valid empty region, since luaL_error leaves the function at
        // once and gc will still finish this one later.
        pixman_region32_fini(result);
        pixman_region32_init(result);
        return luaL_error(L, unite ? "pixman_region32_union failed" : "pixman_region32_sub failed");
    }
    return 1;
}

int add(lua_State* L) {
    return combine(L, true);
}
int sub(lua_State* L) {
    return combine(L, false);
}

// Compares the areas covered, so two regions made separately from the same numbers are equal.
int eq(lua_State* L) {
    lua_pushboolean(L, pixman_region32_equal(check(L, 1), check(L, 2)));
    return 1;
}

int tostring(lua_State* L) {
    int count = 0;
    pixman_box32_t* boxes = pixman_region32_rectangles(check(L, 1), &count);
    std::string text = "region(";
    for (int i = 0; i < count; ++i) {
        const pixman_box32_t& b = boxes[i];
        char part[96];
        // Writes each box as size then position, adding "+" only where %d prints no minus sign:
        // new(-3, 2, 4, 4) becomes "4x4-3+2". Boxes after the first get a leading comma.
        snprintf(part, sizeof part, "%s%dx%d%s%d%s%d", i ? "," : "", b.x2 - b.x1, b.y2 - b.y1,
                 b.x1 >= 0 ? "+" : "", b.x1, b.y1 >= 0 ? "+" : "", b.y1);
        text += part;
    }
    text += ")";
    lua_pushstring(L, text.c_str());
    return 1;
}

const luaL_Reg kMethods[] = {{"extents", extents}, {"isempty", isempty}, {"__add", add},
                             {"__sub", sub},       {"__eq", eq},         {"__tostring", tostring},
                             {"__gc", gc},         {nullptr, nullptr}};
const luaL_Reg kRegion[] = {{"new", newRegion}, {nullptr, nullptr}};
const luaL_Reg kNone[] = {{nullptr, nullptr}};

}  // namespace

extern "C" __attribute__((visibility("default"))) int luaopen_pixregionlua(lua_State* L) {
    luaL_newmetatable(L, kMeta);
    // The metatable is its own __index, so r:extents() finds the methods in the same table that
    // holds the operators.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    luaL_register(L, nullptr, kMethods);
    lua_pop(L, 1);
    // Registers no functions, only creates the module table, also as the global "pixman". The
    // constructor goes into the nested table, giving px.region.new.
    luaL_register(L, "pixman", kNone);
    lua_newtable(L);
    luaL_register(L, nullptr, kRegion);
    lua_setfield(L, -2, "region");
    return 1;
}
