// Decision-tree evaluation with a per-evaluation feature cache.
#include "cart.h"

#include <cstdio>
#include <cstdlib>

#include "ufw_support.h"

extern "C" {

// Walks a decision tree stored as a flat node array: cart_evaluate starts at node 0, fetches the
// feature each question names, lets answer compare it with the node's value, and stops at a leaf.
// The remaining functions wrap constants, regular expressions and the tree itself as values.
ufw_value* const_int_value(int n) {
    return ufw_const_int(n);
}
ufw_value* const_string_value(int n) {
    return ufw_const_string(n);
}

// The match record is freed here, so callers get a plain 1 or 0; a null expression counts as no
// match.
int regex_match_string(const ufw_regex* expression, const char* text) {
    if (!expression) return 0;
    ufw_regex_match* m = ufw_regex_exec(expression, text);
    if (!m) return 0;
    ufw_free(m);
    return 1;
}

ufw_regex_match* regex_exec_or_null(const ufw_regex* expression, const char* text) {
    return expression ? ufw_regex_exec(expression, text) : nullptr;
}

void regex_free(ufw_regex* expression) {
    ufw_regex_delete(expression);
}

int cart_int_identity(int n) {
    return n;
}

static bool answer(const cart_node& node, const ufw_value* f) {
    const ufw_value* v = node.value;
    switch (node.op) {
        case CART_IS:
            return ufw_value_equal(f, v);
        case CART_IN:
            // For this operator the node's value is a list, and equality with one element is
            // enough.
            for (const ufw_value* l = v; l; l = ufw_list_rest(l))
                if (ufw_value_equal(ufw_list_first(l), f)) return true;
            return false;
        case CART_LESS:
            return ufw_value_to_float(f) < ufw_value_to_float(v);
        case CART_GREATER:
            return ufw_value_to_float(f) > ufw_value_to_float(v);
        case CART_MATCHES: {
            const char* text = ufw_value_string(f);
            // The node stores an index into the shared expression table, not the pattern text.
            return regex_match_string(ufw_regex_table(ufw_value_to_int(v)), text);
        }
        default:
            exit(-1);
    }
}

ufw_value* cart_evaluate(const ufw_item* item, const cart* tree) {
    // Several nodes on one path may ask for the same feature; the cache lets the item path be
    // resolved once per evaluation.
    ufw_featset* cache = ufw_featset_new();
    int index = 0;
    while (tree->nodes[index].op != CART_LEAF) {
        const cart_node& node = tree->nodes[index];
        const char* name = tree->features[node.feature];
        ufw_value* f = ufw_featset_lookup(cache, name);
        if (!f) {
            f = ufw_path_value(item, name);
            ufw_featset_put(cache, name, f);
        }
        // At node 4 with false_branch 9, yes leads to node 5 and no to node 9.
        index = answer(node, f) ? index + 1 : node.false_branch;
    }
    ufw_featset_delete(cache);
    // The result is the tree's own pointer, so it outlives the cache deleted above.
    return tree->nodes[index].value;
}

void cart_print_node(int node, const cart* tree) {
    const cart_node& n = tree->nodes[node];
    printf("%s ", tree->features[n.feature]);
    switch (n.op) {
        case CART_IS:
            printf("IS ");
            break;
        case CART_IN:
            printf("IN ");
            break;
        case CART_LESS:
            printf("< ");
            break;
        case CART_GREATER:
            printf("> ");
            break;
        case CART_MATCHES:
            printf("MATCHES ");
            break;
        default:
            printf("*%d* ", n.op);
    }
    ufw_value_print(stdout, n.value);
    printf("\n");
}

ufw_value* ufw_value_new_cart(const cart* tree) {
    return ufw_value_new_user(UFW_KIND_CART, const_cast<cart*>(tree));
}
const cart* ufw_value_cart(const ufw_value* v) {
    return static_cast<const cart*>(ufw_value_of_kind(v, UFW_KIND_CART));
}

}  // extern "C"
