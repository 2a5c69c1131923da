// Classification and regression trees evaluated on items, and the regular-expression wrappers.
#pragma once

#include <cstdint>

#include "ufw_path.h"
#include "ufw_regex.h"

extern "C" {

// A tree is an array of nodes plus a table of feature names that the nodes index. Each question
// node pairs one of these operators with an operand, and CART_LEAF ends the walk.
enum cart_operator : uint8_t {
    CART_IS = 0,
    CART_IN = 1,
    CART_LESS = 2,
    CART_GREATER = 3,
    CART_MATCHES = 4,
    CART_LEAF = 255
};

struct cart_node {
    uint8_t feature;
    uint8_t op;
    // Index of the next node after a no; a yes needs no field because it continues at the
    // following element.
    uint16_t false_branch;
    // The operand of a question, or the result at a leaf.
    ufw_value* value;
};

struct cart {
    const cart_node* nodes;
    const char* const* features;
};

ufw_value* cart_evaluate(const ufw_item* item, const cart* tree);
void cart_print_node(int node, const cart* tree);
ufw_value* const_int_value(int n);
ufw_value* const_string_value(int n);
int regex_match_string(const ufw_regex* expression, const char* text);
ufw_regex_match* regex_exec_or_null(const ufw_regex* expression, const char* text);
void regex_free(ufw_regex* expression);
int cart_int_identity(int n);
ufw_value* ufw_value_new_cart(const cart* tree);
const cart* ufw_value_cart(const ufw_value* v);

}  // extern "C"
