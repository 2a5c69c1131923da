// The page-host program: shows the hosting process's pages in WebKit views, each in a GtkPlug
// that the hosting process embeds in its own window (XEmbed). Driven over the page channel on
// an inherited descriptor; ends when the hosting process closes it.
#include <fcntl.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

#include <glib-unix.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "page_address.h"
#include "page_channel.h"

namespace {

using pagechan::Json;

struct View {
    GtkWidget* plug = nullptr;
    WebKitWebView* web = nullptr;
    bool failed = false;
    // When the view's web processes ended lately: a page that ends each one it gets is not
    // loaded again and again.
    std::vector<gint64> ends;
    // Input rules of the hosting process: buttons and scrolling go to it, and only the buttons
    // of the mask (bit 1 << button) and, when asked, scrolling reach the page.
    bool forwardInput = false;
    unsigned pageButtons = 0;
    bool pageScroll = false;
    bool contextMenu = true;
    // The hosting process hears of each repaint of the view.
    bool forwardDraws = false;
    // The document shown: its history items share its number; a load makes a new one.
    gint64 document = 0;
    bool newDocument = true;
    // The real folder of the page the hosting process loaded: the view's pages and frames stay
    // below it.
    std::string folder;
    // A web application's view reaches what the engine lets it; a system view (the default)
    // fetches nothing from outside its folder: its content filter refuses the rest.
    bool network = false;
    // Its web view is related to the anchor: it shares the anchor's web process (until that
    // process ends; a view whose process ended goes on in one of its own).
    bool shared = false;
    // Loads asked for, and the one whose content filter is in place (its page loads then).
    unsigned loads = 0;
    unsigned filtered = 0;
    // The address of the page committed last, and the numbers the pages of the view's web
    // process sent when their window objects were cleared, with the address committed then
    // (the newest last).
    std::string committed;
    // The page the hosting process loaded last, and whether it came: when the web process ends
    // before it came, it is asked for again (a reload would load the page before it, or nothing
    // when there was none).
    std::string loaded;
    bool loadedCame = true;
    std::deque<std::pair<std::string, std::string>> clearedPages;
};

pagechan::Peer* s_control = nullptr;
// A view never shown, loaded at start: every system view is related to it and so shares its web
// process, which is running before the first page comes.
WebKitWebView* s_anchor = nullptr;
// The anchor's web process ended and its new one has not loaded yet.
bool s_anchorDown = false;
WebKitWebContext* s_context = nullptr;
std::map<int, View> s_views;
// History items and documents are numbered from here on (the hosting process gives each page
// host a range of its own, so that numbers stay unique when a new page host takes the views).
gint64 s_nextNumber = 1;

gint64 newNumber() {
    return s_nextNumber++;
}

void sendViewEvent(int viewId, const char* op) {
    Json event(cJSON_CreateObject());
    cJSON_AddStringToObject(event.get(), "op", op);
    cJSON_AddNumberToObject(event.get(), "view", viewId);
    if (s_control) s_control->send(event.get());
}

gint64 documentOf(WebKitBackForwardListItem* item) {
    return static_cast<gint64>(
        GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), "qz-item-document")));
}

// Items added by a load belong to a new document; those a page pushes, to the page's own.
void historyChanged(WebKitBackForwardList*, WebKitBackForwardListItem* added, gpointer,
                    gpointer data) {
    auto found = s_views.find(GPOINTER_TO_INT(data));
    if (!added || found == s_views.end() || documentOf(added)) return;
    View& view = found->second;
    if (view.newDocument || !view.document) view.document = newNumber();
    view.newDocument = false;
    g_object_set_data(G_OBJECT(added), "qz-item-document",
                      GSIZE_TO_POINTER(static_cast<gsize>(view.document)));
}

// A page the view's frame markup (srcdoc) names may be asked for by the page itself as well,
// and the engine does not say which frame asks: such a page committed in the view is left at
// once for the one before it (or the hosting process's page again). It never has the bridge.
void leaveCommitted(int viewId) {
    sendViewEvent(viewId, "refused");
    g_idle_add(
        [](gpointer data) {
            auto found = s_views.find(GPOINTER_TO_INT(data));
            if (found == s_views.end()) return G_SOURCE_REMOVE;
            View& view = found->second;
            if (pageaddr::isBelow(view.folder, view.committed.c_str())) return G_SOURCE_REMOVE;
            if (webkit_web_view_can_go_back(view.web))
                webkit_web_view_go_back(view.web);
            else if (!view.loaded.empty())
                webkit_web_view_load_uri(view.web, view.loaded.c_str());
            return G_SOURCE_REMOVE;
        },
        GINT_TO_POINTER(viewId));
}

void loadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
    int viewId = GPOINTER_TO_INT(data);
    auto found = s_views.find(viewId);
    if (found == s_views.end()) return;
    View& view = found->second;
    if (event == WEBKIT_LOAD_STARTED) {
        view.failed = false;
        view.newDocument = true;
    }
    if (event == WEBKIT_LOAD_COMMITTED) {
        view.loadedCame = true;
        const gchar* uri = webkit_web_view_get_uri(web);
        view.committed = uri ? uri : "";
        if (!pageaddr::isBelow(view.folder, uri) && !view.folder.empty()) leaveCommitted(viewId);
    }
    if (event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED) {
        // Back and forward show the document of the item they go to.
        WebKitBackForwardListItem* current =
            webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(web));
        if (current && documentOf(current)) {
            view.document = documentOf(current);
            view.newDocument = false;
        }
    }
    if (event == WEBKIT_LOAD_FINISHED) view.newDocument = false;
    if (event == WEBKIT_LOAD_FINISHED) sendViewEvent(viewId, view.failed ? "failed" : "loaded");
}

View* viewOf(gpointer data) {
    auto found = s_views.find(GPOINTER_TO_INT(data));
    return found == s_views.end() ? nullptr : &found->second;
}

const char* buttonKind(GdkEventType type) {
    switch (type) {
        case GDK_BUTTON_PRESS:
            return "press";
        case GDK_2BUTTON_PRESS:
            return "press2";
        case GDK_3BUTTON_PRESS:
            return "press3";
        case GDK_BUTTON_RELEASE:
            return "release";
        default:
            return nullptr;
    }
}

Json inputEvent(int viewId, const char* kind, double x, double y, double xRoot, double yRoot,
                unsigned state, unsigned time) {
    Json event(cJSON_CreateObject());
    cJSON_AddStringToObject(event.get(), "op", "input");
    cJSON_AddNumberToObject(event.get(), "view", viewId);
    cJSON_AddStringToObject(event.get(), "kind", kind);
    cJSON_AddNumberToObject(event.get(), "x", x);
    cJSON_AddNumberToObject(event.get(), "y", y);
    cJSON_AddNumberToObject(event.get(), "xRoot", xRoot);
    cJSON_AddNumberToObject(event.get(), "yRoot", yRoot);
    cJSON_AddNumberToObject(event.get(), "state", state);
    cJSON_AddNumberToObject(event.get(), "time", time);
    return event;
}

// A button of the view: told to the hosting process; reaches the page only when its rules say.
gboolean buttonEvent(GtkWidget*, GdkEventButton* event, gpointer data) {
    View* view = viewOf(data);
    const char* kind = buttonKind(event->type);
    if (!view || !view->forwardInput || !kind) return FALSE;
    Json message = inputEvent(GPOINTER_TO_INT(data), kind, event->x, event->y, event->x_root,
                              event->y_root, event->state, event->time);
    cJSON_AddNumberToObject(message.get(), "button", event->button);
    if (s_control) s_control->send(message.get());
    bool toPage = event->button < 32 && (view->pageButtons & (1u << event->button)) != 0;
    return toPage ? FALSE : TRUE;
}

// The direction of a scroll: up, down, left or right (0 to 3); -1 for a smooth scroll that
// moved nowhere.
int scrollDirection(const GdkEventScroll* event) {
    if (event->direction != GDK_SCROLL_SMOOTH) return static_cast<int>(event->direction);
    double dx = event->delta_x;
    double dy = event->delta_y;
    if (dx == 0 && dy == 0) return -1;
    if (dy * dy >= dx * dx) return dy < 0 ? GDK_SCROLL_UP : GDK_SCROLL_DOWN;
    return dx < 0 ? GDK_SCROLL_LEFT : GDK_SCROLL_RIGHT;
}

gboolean scrollEvent(GtkWidget*, GdkEventScroll* event, gpointer data) {
    View* view = viewOf(data);
    if (!view || !view->forwardInput) return FALSE;
    int direction = scrollDirection(event);
    if (direction >= 0) {
        Json message = inputEvent(GPOINTER_TO_INT(data), "scroll", event->x, event->y,
                                  event->x_root, event->y_root, event->state, event->time);
        cJSON_AddNumberToObject(message.get(), "direction", direction);
        if (s_control) s_control->send(message.get());
    }
    return view->pageScroll ? FALSE : TRUE;
}

// A repaint of the view, told to a hosting process that asked for them, with its area.
gboolean viewDrawn(GtkWidget*, cairo_t* cr, gpointer data) {
    View* view = viewOf(data);
    if (!view || !view->forwardDraws || !s_control) return FALSE;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    Json event(cJSON_CreateObject());
    cJSON_AddStringToObject(event.get(), "op", "drawn");
    cJSON_AddNumberToObject(event.get(), "view", GPOINTER_TO_INT(data));
    cJSON_AddNumberToObject(event.get(), "x", x1);
    cJSON_AddNumberToObject(event.get(), "y", y1);
    cJSON_AddNumberToObject(event.get(), "width", x2 - x1);
    cJSON_AddNumberToObject(event.get(), "height", y2 - y1);
    s_control->send(event.get());
    return FALSE;
}

// The engine's own menu is shown only where the hosting process allows it.
gboolean contextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                     gpointer data) {
    View* view = viewOf(data);
    return view && !view->contextMenu;
}

gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    auto found = s_views.find(GPOINTER_TO_INT(data));
    if (found != s_views.end()) found->second.failed = true;
    g_warning("page host: loading %s failed: %s", uri, error ? error->message : "");
    return FALSE;
}

// A view never leaves the folder of the page the hosting process loaded: a navigation of the
// page or of one of its frames to anything else (another folder, a link out of it, another
// scheme, about:blank) is refused before it loads, and the page stays. The engine does not say
// which frame a navigation is for, so frames keep to the folder too; a frame's own markup
// (srcdoc) is the page's. Windows are never opened.
gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                      gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        webkit_policy_decision_ignore(decision);
        sendViewEvent(GPOINTER_TO_INT(data), "refused");
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    View* view = viewOf(data);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (view && (pageaddr::isBelow(view->folder, uri) || g_strcmp0(uri, "about:srcdoc") == 0))
        return FALSE;
    webkit_policy_decision_ignore(decision);
    sendViewEvent(GPOINTER_TO_INT(data), "refused");
    return TRUE;
}

// A system view fetches nothing from outside its folder: the engine's content filter of the view
// refuses every load (subresources of every kind, sockets, frames) but file: addresses below
// the folder's address and data:, blob: and about: documents. The web extension checks the
// real path of each file: address the filter lets through. Filters are compiled once a folder.
std::map<std::string, WebKitUserContentFilter*> s_filters;

// The pattern of the filter's rules that matches the text itself.
std::string literalPattern(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (strchr(".*+?^$()[]{}|\\/", c)) out += '\\';
        out += c;
    }
    return out;
}

std::string filterRules(const std::string& folder) {
    Json rules(cJSON_CreateArray());
    auto rule = [&rules](const std::string& pattern, const char* action) {
        cJSON* r = cJSON_CreateObject();
        cJSON* trigger = cJSON_AddObjectToObject(r, "trigger");
        cJSON_AddStringToObject(trigger, "url-filter", pattern.c_str());
        cJSON_AddBoolToObject(trigger, "url-filter-is-case-sensitive", true);
        cJSON_AddStringToObject(cJSON_AddObjectToObject(r, "action"), "type", action);
        cJSON_AddItemToArray(rules.get(), r);
    };
    rule(".*", "block");
    gchar* uri = folder.empty() ? nullptr : g_filename_to_uri(folder.c_str(), nullptr, nullptr);
    if (uri) rule("^" + literalPattern(uri), "ignore-previous-rules");
    g_free(uri);
    for (const char* scheme : {"^data:", "^blob:", "^about:"})
        rule(scheme, "ignore-previous-rules");
    char* text = cJSON_PrintUnformatted(rules.get());
    std::string out = text ? text : "";
    cJSON_free(text);
    return out;
}

// The view's content filter is in place for its last load: its page loads.
void loadFiltered(int viewId, unsigned load, WebKitUserContentFilter* filter) {
    auto found = s_views.find(viewId);
    if (found == s_views.end() || found->second.loads != load) return;
    View& view = found->second;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view.web);
    webkit_user_content_manager_remove_all_filters(content);
    if (filter) webkit_user_content_manager_add_filter(content, filter);
    view.filtered = load;
    if (!view.loaded.empty()) webkit_web_view_load_uri(view.web, view.loaded.c_str());
}

struct FilterCompile {
    int view;
    unsigned load;
    std::string folder;
    gchar* store;
};

// Compiled filters are kept in memory: their store is a folder of this compile only.
void removeStore(gchar* store) {
    if (GDir* dir = g_dir_open(store, 0, nullptr)) {
        while (const gchar* name = g_dir_read_name(dir)) {
            gchar* file = g_build_filename(store, name, nullptr);
            g_unlink(file);
            g_free(file);
        }
        g_dir_close(dir);
    }
    g_rmdir(store);
    g_free(store);
}

void filterCompiled(GObject* source, GAsyncResult* result, gpointer data) {
    auto* compile = static_cast<FilterCompile*>(data);
    GError* error = nullptr;
    WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
        WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
    g_object_unref(source);
    removeStore(compile->store);
    if (filter) {
        auto [kept, added] = s_filters.emplace(compile->folder, filter);
        if (!added) webkit_user_content_filter_unref(filter);
        loadFiltered(compile->view, compile->load, kept->second);
    } else {
        // Nothing loads without its filter.
        g_warning("page host: no content filter for %s: %s", compile->folder.c_str(),
                  error ? error->message : "");
        g_clear_error(&error);
    }
    delete compile;
}

// Loads the view's page once its content filter is in place: at once for a web application's
// view or a folder whose filter is compiled, after the compile otherwise.
void loadPage(int viewId, View& view) {
    unsigned load = ++view.loads;
    auto kept = s_filters.find(view.folder);
    if (view.network || kept != s_filters.end()) {
        loadFiltered(viewId, load, view.network ? nullptr : kept->second);
        return;
    }
    gchar* store = g_dir_make_tmp("qz-pagehost-filter-XXXXXX", nullptr);
    if (!store) {
        g_warning("page host: no folder for a content filter");
        return;
    }
    std::string rules = filterRules(view.folder);
    GBytes* bytes = g_bytes_new(rules.data(), rules.size());
    webkit_user_content_filter_store_save(webkit_user_content_filter_store_new(store), "view",
                                          bytes, nullptr, filterCompiled,
                                          new FilterCompile{viewId, load, view.folder, store});
    g_bytes_unref(bytes);
}

// The hosting process's questions about a page whose window object was cleared, waiting for
// the page's number to come from the view.
struct CommitQuestion {
    pagechan::Peer* peer;
    int id;
    int view;
    std::string number;
    guint timeout;
};
std::vector<CommitQuestion*> s_questions;
constexpr guint kCommitAnswerMs = 5000;
constexpr size_t kMaxClearedPages = 16;

// The address committed in the view when its page sent the number; empty when it never did.
void answerCommit(CommitQuestion* question, const std::string& uri) {
    s_questions.erase(std::find(s_questions.begin(), s_questions.end(), question));
    if (question->timeout) g_source_remove(question->timeout);
    Json reply(cJSON_CreateObject());
    if (!uri.empty()) cJSON_AddStringToObject(reply.get(), "uri", uri.c_str());
    if (s_control == question->peer) question->peer->reply(question->id, std::move(reply));
    delete question;
}

// Finds and forgets the number among the view's cleared pages.
bool takeClearedPage(View& view, const std::string& number, std::string* uri) {
    for (auto it = view.clearedPages.begin(); it != view.clearedPages.end(); ++it) {
        if (it->first != number) continue;
        *uri = it->second;
        view.clearedPages.erase(it);
        return true;
    }
    return false;
}

// A page of the view tells the number it gives the hosting process with its cleared window
// object. It comes over the engine's own connection of the view, after the commit of the
// page's document, so the address committed now is that page's.
gboolean userMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    View* view = viewOf(data);
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (g_strcmp0(webkit_user_message_get_name(message), "qz-cleared") != 0) return FALSE;
    if (!view || !parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE_STRING))
        return TRUE;
    std::string number = g_variant_get_string(parameters, nullptr);
    for (CommitQuestion* question : s_questions)
        if (question->view == GPOINTER_TO_INT(data) && question->number == number) {
            answerCommit(question, view->committed);
            return TRUE;
        }
    view->clearedPages.emplace_back(number, view->committed);
    if (view->clearedPages.size() > kMaxClearedPages) view->clearedPages.pop_front();
    return TRUE;
}

// The committed address of the view's page that gave the hosting process this number; the
// answer waits for the page's message when it has not come yet.
Json committedAddress(pagechan::Peer& peer, int viewId, View& view, const cJSON* request) {
    const char* number = pagechan::textField(request, "number");
    std::string uri;
    Json reply(cJSON_CreateObject());
    if (!number || !*number) return reply;
    if (takeClearedPage(view, number, &uri)) {
        cJSON_AddStringToObject(reply.get(), "uri", uri.c_str());
        return reply;
    }
    auto* question =
        new CommitQuestion{&peer, pagechan::intField(request, "id"), viewId, number, 0};
    question->timeout = g_timeout_add(
        kCommitAnswerMs,
        [](gpointer q) {
            static_cast<CommitQuestion*>(q)->timeout = 0;
            answerCommit(static_cast<CommitQuestion*>(q), std::string());
            return G_SOURCE_REMOVE;
        },
        question);
    s_questions.push_back(question);
    return nullptr;
}

// A web process that ended (a crash, the out-of-memory killer) leaves its views blank: they
// load their pages again, each in a new web process of its own (the engine's choice for a view
// whose process ended), so the ends counted are those of the view's own processes after the
// first.
constexpr size_t kMaxQuickEnds = 3;
constexpr gint64 kQuickEndsWindowUs = 60 * G_USEC_PER_SEC;

void webProcessEnded(WebKitWebView* web, WebKitWebProcessTerminationReason reason, gpointer data) {
    int viewId = GPOINTER_TO_INT(data);
    if (web == s_anchor) s_anchorDown = true;
    g_warning("page host: the web process of view %d ended (%d)", viewId, static_cast<int>(reason));
    auto found = s_views.find(viewId);
    if (found != s_views.end()) {
        found->second.shared = false;
        sendViewEvent(viewId, "ended");
        auto& ends = found->second.ends;
        gint64 now = g_get_monotonic_time();
        ends.erase(std::remove_if(ends.begin(), ends.end(),
                                  [now](gint64 t) { return now - t > kQuickEndsWindowUs; }),
                   ends.end());
        ends.push_back(now);
        if (ends.size() > kMaxQuickEnds) {
            sendViewEvent(viewId, "abandoned");
            return;
        }
        // A page waiting for its content filter loads once the filter is in place.
        if (found->second.filtered != found->second.loads) return;
        if (!found->second.loadedCame) {
            webkit_web_view_load_uri(web, found->second.loaded.c_str());
            return;
        }
    }
    webkit_web_view_reload(web);
}

// A view that goes answers the questions about its pages: they have none.
void forgetQuestions(int viewId) {
    std::vector<CommitQuestion*> questions;
    for (CommitQuestion* question : s_questions)
        if (question->view == viewId) questions.push_back(question);
    for (CommitQuestion* question : questions) answerCommit(question, std::string());
}

void destroyView(int viewId) {
    forgetQuestions(viewId);
    auto found = s_views.find(viewId);
    if (found == s_views.end()) return;
    GtkWidget* plug = found->second.plug;
    s_views.erase(found);
    gtk_widget_destroy(plug);
}

// A plug goes with its socket's window: the view is gone then.
void plugDestroyed(GtkWidget*, gpointer data) {
    forgetQuestions(GPOINTER_TO_INT(data));
    s_views.erase(GPOINTER_TO_INT(data));
}

// A system view is related to the anchor (its settings too); while the anchor's web process is
// being replaced, it gets a process of its own. A web application's view, whose pages reach the
// network, is related to no view: it has a web process and settings of its own, so what it
// loads never runs in the process that holds the system views' bridge connection. Each view has
// a content manager of its own for its filter.
WebKitWebView* newWebView(bool network) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    gpointer web = network || s_anchorDown
                       ? g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", s_context,
                                      "user-content-manager", content, nullptr)
                       : g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", s_anchor, "settings",
                                      webkit_web_view_get_settings(s_anchor),
                                      "user-content-manager", content, nullptr);
    g_object_unref(content);
    return WEBKIT_WEB_VIEW(web);
}

// Makes the view's web view, of a system view or of a web application's as the view is now, and
// shows it in the view's plug.
void makeWebView(int viewId, View& view) {
    view.shared = !view.network && !s_anchorDown;
    view.web = newWebView(view.network);
    g_signal_connect(view.web, "load-changed", G_CALLBACK(loadChanged), GINT_TO_POINTER(viewId));
    g_signal_connect(view.web, "load-failed", G_CALLBACK(loadFailed), GINT_TO_POINTER(viewId));
    g_signal_connect(view.web, "web-process-terminated", G_CALLBACK(webProcessEnded),
                     GINT_TO_POINTER(viewId));
    g_signal_connect(view.web, "button-press-event", G_CALLBACK(buttonEvent),
                     GINT_TO_POINTER(viewId));
    g_signal_connect(view.web, "button-release-event", G_CALLBACK(buttonEvent),
                     GINT_TO_POINTER(viewId));
    g_signal_connect(view.web, "scroll-event", G_CALLBACK(scrollEvent), GINT_TO_POINTER(viewId));
    g_signal_connect(view.web, "context-menu", G_CALLBACK(contextMenu), GINT_TO_POINTER(viewId));
    g_signal_connect(view.web, "decide-policy", G_CALLBACK(decidePolicy), GINT_TO_POINTER(viewId));
    g_signal_connect(view.web, "user-message-received", G_CALLBACK(userMessage),
                     GINT_TO_POINTER(viewId));
    g_signal_connect_after(view.web, "draw", G_CALLBACK(viewDrawn), GINT_TO_POINTER(viewId));
    g_signal_connect(webkit_web_view_get_back_forward_list(view.web), "changed",
                     G_CALLBACK(historyChanged), GINT_TO_POINTER(viewId));
    gtk_container_add(GTK_CONTAINER(view.plug), GTK_WIDGET(view.web));
    gtk_widget_show_all(view.plug);
}

Json createView(int viewId, const cJSON* request) {
    Json reply(cJSON_CreateObject());
    if (viewId <= 0 || s_views.count(viewId)) return reply;
    View view;
    view.plug = gtk_plug_new(0);
    view.network = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(request, "network"));
    makeWebView(viewId, view);
    g_signal_connect(view.plug, "destroy", G_CALLBACK(plugDestroyed), GINT_TO_POINTER(viewId));
    gtk_widget_realize(view.plug);
    cJSON_AddNumberToObject(reply.get(), "plug",
                            static_cast<double>(gtk_plug_get_id(GTK_PLUG(view.plug))));
    cJSON_AddNumberToObject(reply.get(), "page",
                            static_cast<double>(webkit_web_view_get_page_id(view.web)));
    if (view.shared) cJSON_AddTrueToObject(reply.get(), "shared");
    s_views[viewId] = view;
    return reply;
}

// The view becomes a web application's (on) or a system view. When its web view was made for
// the other kind, a new one takes its place in the plug (the questions about the old one's
// pages are answered empty): true then, and the page is for the caller to load again.
bool setNetwork(int viewId, View& view, bool on) {
    if (view.network == on) return false;
    view.network = on;
    forgetQuestions(viewId);
    view.clearedPages.clear();
    gtk_widget_destroy(GTK_WIDGET(view.web));
    makeWebView(viewId, view);
    return true;
}

// The hosting process says whether the view is a web application's before it loads a page:
// the answer gives the view's page id, which changes with its web view.
Json networkOf(int viewId, View& view, const cJSON* request) {
    bool on = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(request, "on"));
    if (setNetwork(viewId, view, on) && !view.loaded.empty()) loadPage(viewId, view);
    Json reply(cJSON_CreateObject());
    cJSON_AddNumberToObject(reply.get(), "page",
                            static_cast<double>(webkit_web_view_get_page_id(view.web)));
    if (view.shared) cJSON_AddTrueToObject(reply.get(), "shared");
    return reply;
}

// A history item's number: given once, kept by the item.
double itemNumber(WebKitBackForwardListItem* item) {
    gpointer n = g_object_get_data(G_OBJECT(item), "qz-item-number");
    if (!n) {
        n = GSIZE_TO_POINTER(static_cast<gsize>(newNumber()));
        g_object_set_data(G_OBJECT(item), "qz-item-number", n);
    }
    return static_cast<double>(GPOINTER_TO_SIZE(n));
}

cJSON* itemJson(WebKitBackForwardListItem* item) {
    cJSON* json = cJSON_CreateObject();
    cJSON_AddNumberToObject(json, "number", itemNumber(item));
    cJSON_AddNumberToObject(json, "document", static_cast<double>(documentOf(item)));
    cJSON_AddStringToObject(json, "uri", webkit_back_forward_list_item_get_uri(item));
    const char* title = webkit_back_forward_list_item_get_title(item);
    cJSON_AddStringToObject(json, "title", title ? title : "");
    return json;
}

cJSON* itemsJson(GList* items) {
    cJSON* array = cJSON_CreateArray();
    for (GList* l = items; l; l = l->next)
        cJSON_AddItemToArray(array, itemJson(WEBKIT_BACK_FORWARD_LIST_ITEM(l->data)));
    g_list_free(items);
    return array;
}

// The view's back/forward list: the items before and after the current one, nearest first.
Json historyOf(View& view) {
    Json reply(cJSON_CreateObject());
    WebKitBackForwardList* list = webkit_web_view_get_back_forward_list(view.web);
    WebKitBackForwardListItem* current = webkit_back_forward_list_get_current_item(list);
    if (current) cJSON_AddItemToObject(reply.get(), "current", itemJson(current));
    cJSON_AddItemToObject(reply.get(), "back",
                          itemsJson(webkit_back_forward_list_get_back_list(list)));
    cJSON_AddItemToObject(reply.get(), "forward",
                          itemsJson(webkit_back_forward_list_get_forward_list(list)));
    return reply;
}

// The page id of every view: the web process of a view's page may change.
Json pageIds() {
    Json reply(cJSON_CreateObject());
    cJSON* pages = cJSON_AddArrayToObject(reply.get(), "pages");
    for (const auto& [viewId, view] : s_views) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddNumberToObject(item, "view", viewId);
        cJSON_AddNumberToObject(item, "page",
                                static_cast<double>(webkit_web_view_get_page_id(view.web)));
        cJSON_AddItemToArray(pages, item);
    }
    return reply;
}

struct PendingEval {
    pagechan::Peer* peer;
    int id;
};

G_GNUC_BEGIN_IGNORE_DEPRECATIONS
void evalDone(GObject* source, GAsyncResult* result, gpointer data) {
    auto* pending = static_cast<PendingEval*>(data);
    GError* error = nullptr;
    WebKitJavascriptResult* value =
        webkit_web_view_run_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    Json reply(cJSON_CreateObject());
    if (value) {
        gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(value));
        cJSON_AddStringToObject(reply.get(), "value", text ? text : "");
        g_free(text);
        webkit_javascript_result_unref(value);
    } else {
        cJSON_AddStringToObject(reply.get(), "error", error ? error->message : "failed");
        g_clear_error(&error);
    }
    if (s_control == pending->peer) pending->peer->reply(pending->id, std::move(reply));
    delete pending;
}

// Runs a script of the hosting process's tests in the page; the reply comes when it ends.
Json evalInView(pagechan::Peer& peer, View& view, const cJSON* request) {
    const char* script = pagechan::textField(request, "script");
    webkit_web_view_run_javascript(view.web, script ? script : "", nullptr, evalDone,
                                   new PendingEval{&peer, pagechan::intField(request, "id")});
    return nullptr;
}
G_GNUC_END_IGNORE_DEPRECATIONS

void setUp(const cJSON* setup);

// The web settings a hosting process may give a view, by their names there, and the engine
// setting each one is now ("" for the settings of the view itself, not the engine's).
struct SettingName {
    const char* name;
    const char* engine;
};
constexpr SettingName kSettings[] = {
    {"enable-scripts", "enable-javascript"},
    {"enable-page-cache", "enable-page-cache"},
    {"enable-html5-database", "enable-html5-database"},
    {"enable-html5-local-storage", "enable-html5-local-storage"},
    {"javascript-can-open-windows-automatically", "javascript-can-open-windows-automatically"},
    {"enable-developer-extras", "enable-developer-extras"},
    {"enable-default-context-menu", ""},
};

const SettingName* settingNamed(const char* name) {
    for (const SettingName& s : kSettings)
        if (g_strcmp0(s.name, name) == 0) return &s;
    return nullptr;
}

// Applies the settings the engine has; the others are left out.
void applySettings(View& view, const cJSON* settings) {
    WebKitSettings* engine = webkit_web_view_get_settings(view.web);
    const cJSON* item = nullptr;
    cJSON_ArrayForEach(item, settings) {
        const SettingName* known = settingNamed(item->string);
        if (!known || !cJSON_IsBool(item)) continue;
        if (!*known->engine)
            view.contextMenu = cJSON_IsTrue(item);
        else
            g_object_set(engine, known->engine, cJSON_IsTrue(item) ? TRUE : FALSE, nullptr);
    }
}

// The view's settings by their hosting names, as the engine has them now.
Json settingsOf(View& view) {
    Json reply(cJSON_CreateObject());
    WebKitSettings* engine = webkit_web_view_get_settings(view.web);
    for (const SettingName& s : kSettings) {
        gboolean on = view.contextMenu;
        if (*s.engine) g_object_get(engine, s.engine, &on, nullptr);
        cJSON_AddBoolToObject(reply.get(), s.name, on);
    }
    return reply;
}

void setInputRules(View& view, const cJSON* request) {
    view.forwardInput = true;
    view.pageButtons = static_cast<unsigned>(pagechan::intField(request, "pageButtons"));
    view.pageScroll = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(request, "pageScroll"));
}

Json serveControl(pagechan::Peer& peer, const cJSON* request) {
    const char* op = pagechan::textField(request, "op");
    int viewId = pagechan::intField(request, "view");
    if (g_strcmp0(op, "setup") == 0) {
        setUp(request);
        return Json(cJSON_CreateObject());
    }
    if (!s_anchor) return Json(cJSON_CreateObject());
    if (g_strcmp0(op, "create") == 0) return createView(viewId, request);
    if (g_strcmp0(op, "pages") == 0) return pageIds();
    Json done(cJSON_CreateObject());
    auto found = s_views.find(viewId);
    if (found == s_views.end()) return done;
    View& view = found->second;
    if (g_strcmp0(op, "load") == 0) {
        const char* uri = pagechan::textField(request, "uri");
        const char* folder = pagechan::textField(request, "folder");
        view.folder = folder ? pageaddr::realFolder(folder) : std::string();
        view.loaded = uri ? uri : "";
        view.loadedCame = !uri;
        setNetwork(viewId, view,
                   cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(request, "network")));
        loadPage(viewId, view);
    } else if (g_strcmp0(op, "network") == 0) {
        return networkOf(viewId, view, request);
    } else if (g_strcmp0(op, "committed") == 0) {
        return committedAddress(peer, viewId, view, request);
    } else if (g_strcmp0(op, "reload") == 0) {
        webkit_web_view_reload(view.web);
    } else if (g_strcmp0(op, "destroy") == 0) {
        destroyView(viewId);
    } else if (g_strcmp0(op, "history") == 0) {
        return historyOf(view);
    } else if (g_strcmp0(op, "eval") == 0) {
        return evalInView(peer, view, request);
    } else if (g_strcmp0(op, "settings") == 0) {
        applySettings(view, cJSON_GetObjectItemCaseSensitive(request, "settings"));
        return settingsOf(view);
    } else if (g_strcmp0(op, "input") == 0) {
        setInputRules(view, request);
    } else if (g_strcmp0(op, "draws") == 0) {
        view.forwardDraws = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(request, "on"));
    }
    return done;
}

gboolean controlReadable(gint, GIOCondition, gpointer) {
    s_control->readAvailable();
    if (s_control->alive()) return G_SOURCE_CONTINUE;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

gchar* s_extensions = nullptr;

// The web context of this page host: a website-data store of its own (in the hosting process's
// data folder, or kept in memory only), the bridge socket and its token for the web extension,
// and the folders the web processes' sandbox must show.
void setUpWebContext(const cJSON* setup) {
    const char* bridge = pagechan::textField(setup, "bridge");
    const char* token = pagechan::textField(setup, "token");
    const char* data = pagechan::textField(setup, "data");
    WebKitWebsiteDataManager* store = nullptr;
    if (data && *data) {
        gchar* cache = g_build_filename(data, "cache", nullptr);
        store = webkit_website_data_manager_new("base-data-directory", data, "base-cache-directory",
                                                cache, nullptr);
        g_free(cache);
    } else {
        store = webkit_website_data_manager_new_ephemeral();
    }
    s_context = webkit_web_context_new_with_website_data_manager(store);
    g_object_unref(store);
    webkit_web_context_set_cache_model(s_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    // No page of a hosting process is spell-checked.
    webkit_web_context_set_spell_checking_enabled(s_context, FALSE);
    if (s_extensions) webkit_web_context_set_web_extensions_directory(s_context, s_extensions);
    webkit_web_context_set_web_extensions_initialization_user_data(
        s_context, g_variant_new("(ss)", bridge ? bridge : "", token ? token : ""));
    // The web processes reach the hosting process's socket from inside the sandbox.
    webkit_web_context_set_sandbox_enabled(s_context, TRUE);
    if (bridge) {
        gchar* dir = g_path_get_dirname(bridge);
        webkit_web_context_add_path_to_sandbox(s_context, dir, FALSE);
        g_free(dir);
    }
    const cJSON* path = nullptr;
    cJSON_ArrayForEach(path, cJSON_GetObjectItemCaseSensitive(setup, "paths")) {
        if (cJSON_IsString(path) && g_path_is_absolute(path->valuestring))
            webkit_web_context_add_path_to_sandbox(s_context, path->valuestring, TRUE);
    }
}

// The first message of the hosting process: the context is made, the anchor view loaded.
void setUp(const cJSON* setup) {
    if (s_context) return;
    const cJSON* numbers = cJSON_GetObjectItemCaseSensitive(setup, "numbers");
    if (cJSON_IsNumber(numbers) && numbers->valuedouble >= 1 && numbers->valuedouble < 0x1p53)
        s_nextNumber = static_cast<gint64>(numbers->valuedouble);
    setUpWebContext(setup);
    s_anchor = WEBKIT_WEB_VIEW(g_object_ref_sink(webkit_web_view_new_with_context(s_context)));
    g_signal_connect(s_anchor, "web-process-terminated", G_CALLBACK(webProcessEnded), nullptr);
    g_signal_connect(s_anchor, "load-changed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                         if (event == WEBKIT_LOAD_FINISHED) s_anchorDown = false;
                     }),
                     nullptr);
    webkit_web_view_load_uri(s_anchor, "about:blank");
    Json ready(cJSON_CreateObject());
    cJSON_AddStringToObject(ready.get(), "op", "ready");
    s_control->send(ready.get());
}

}  // namespace

int main(int argc, char** argv) {
    gint controlFd = -1;
    GOptionEntry entries[] = {
        {"control-fd", 0, 0, G_OPTION_ARG_INT, &controlFd, "control descriptor", "FD"},
        {"extensions", 0, 0, G_OPTION_ARG_STRING, &s_extensions, "web extension folder", "DIR"},
        {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
    GError* error = nullptr;
    if (!gtk_init_with_args(&argc, &argv, nullptr, entries, nullptr, &error) || controlFd < 0) {
        g_printerr("page host: %s\n", error ? error->message : "no control descriptor");
        return 2;
    }
    // WebKit's own processes inherit descriptors: this one must end with the page host.
    fcntl(controlFd, F_SETFD, FD_CLOEXEC);
    s_control = new pagechan::Peer(controlFd);
    s_control->setRequestHandler(serveControl);
    s_control->setEventHandler(
        [](pagechan::Peer& peer, Json event) { serveControl(peer, event.get()); });
    g_unix_fd_add(controlFd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                  controlReadable, nullptr);
    gtk_main();
    while (!s_views.empty()) destroyView(s_views.begin()->first);
    delete s_control;
    if (s_anchor) g_object_unref(s_anchor);
    if (s_context) g_object_unref(s_context);
    g_free(s_extensions);
    return 0;
}
