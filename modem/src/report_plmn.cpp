// The SIM PLMN section of the report, its detail page and its log-line fields.
#include <string.h>

#include "report_internal.h"
#include "vmod_log.h"
#include "wanmodem/wabs.h"

namespace wanmodem {

namespace {

enum class Form { kReport, kPage, kLine };

struct ListSpec {
    const vesk_plmn_entry* entries;
    int count;
    int name_table;  // -1: no attribute names
    bool skip_dual;  // home list: access technologies 4 and above are left out
};

int listCount(const vesk_sim_plmn_info& r, int list, int capacity) {
    const int len = r.list_len[list - 1];
    return len < capacity ? len : capacity;
}

void writeList(Appender& out, Form form, const ListSpec& l, bool empty_not_available) {
    int written = 0;
    for (int i = 0; i < l.count; ++i) {
        const vesk_plmn_entry& e = l.entries[i];
        if (l.skip_dual && e.attr >= 4) continue;
        const char* attr =
            form == Form::kReport || l.name_table < 0 ? "" : enumName(l.name_table, e.attr);
        if (form == Form::kLine) {
            out.add("%s%s%s%s", written ? "|" : "", e.mcc, e.mnc, attr);
        } else {
            if (written) out.add(written % 5 == 0 ? "\n      " : " ");
            out.add("%3s%3s%-3s", e.mcc, e.mnc, attr);
        }
        ++written;
    }
    if (form == Form::kLine) return;
    if (written) {
        out.add("\n");
    } else {
        out.add(empty_not_available && form == Form::kPage ? "Not Available\n" : "\n");
    }
}

void homePart(Appender& out, Form form, const vesk_sim_plmn_info& r) {
    char name[32] = {0};
    uint32_t size = sizeof name;
    const bool named = vesk_get_name_for_plmn(name, &size, r.hplmn[0].mcc, r.hplmn[0].mnc) == 0;
    if (form == Form::kReport) {
        out.add("11 ******** PLMN ********\n");
        out.add("11.1 HPLMN:[%s]", named ? name : "N/A");
    } else if (form == Form::kPage) {
        out.add("******** SIM PLMN INFO ********\nHPLMN=[%s]", named ? name : "N/A");
    } else {
        out.add("HPLMN=%s|", named ? name : "");
    }
    writeList(out, form, {r.hplmn, listCount(r, 1, VESK_HPLMN_MAX), kTabHplmnAct, true}, false);
}

void registeredPart(Appender& out, Form form, const vesk_sim_plmn_info& r, bool with_home) {
    if (form == Form::kReport) {
        out.add("11.2 RPLMN(CS/PS):%s%s/%s%s\n", r.cs_mcc, r.cs_mnc, r.ps_mcc, r.ps_mnc);
        out.add("11.3 FPLMN:");
    } else if (form == Form::kPage) {
        out.add("RPLMN(CS/PS)=%s%s[%d]/%s%s[%d]\n", r.cs_mcc, r.cs_mnc, r.cs_attr, r.ps_mcc,
                r.ps_mnc, r.ps_attr);
        out.add("FPLMN=");
    } else {
        out.add("%scs_rplmn=%s%s(%d),ps_rplmn=%s%s(%d)", with_home ? "," : "", r.cs_mcc, r.cs_mnc,
                r.cs_attr, r.ps_mcc, r.ps_mnc, r.ps_attr);
        out.add(",FPLMN=");
    }
    writeList(out, form, {r.fplmn, listCount(r, 3, VESK_FPLMN_MAX), -1, false}, false);
    out.add(form == Form::kReport ? "11.4 PDP_FPLMN:"
            : form == Form::kPage ? "PDP_FPLMN="
                                  : ",PDP_FPLMN=");
    writeList(out, form,
              {r.pdp_fplmn, listCount(r, 4, VESK_PDP_FPLMN_MAX), kTabPdpForbidden, false}, false);
}

void furtherLists(Appender& out, Form form, const vesk_sim_plmn_info& r) {
    const bool page = form == Form::kPage;
    out.add(page ? "OPLMN=" : ",OPLMN=");
    writeList(out, form, {r.oplmn, listCount(r, 2, VESK_OPLMN_MAX), kTabOplmnAct, false}, true);
    out.add(page ? "D_APPLMN=" : ",D_APPLMN=");
    writeList(out, form, {r.d_applmn, listCount(r, 6, VESK_D_APPLMN_MAX), kTabActingAct, false},
              true);
    out.add(page ? "S_APPLMN=" : ",S_APPLMN=");
    writeList(out, form, {r.s_applmn, listCount(r, 5, VESK_S_APPLMN_MAX), kTabActingAct, false},
              true);
}

void writeForm(Appender& out, Form form, const vesk_sim_plmn_info& r, uint32_t mask) {
    if (mask & VESK_PLMN_LISTS) homePart(out, form, r);
    if (mask & VESK_PLMN_REGISTERED) registeredPart(out, form, r, (mask & VESK_PLMN_LISTS) != 0);
    if ((mask & VESK_PLMN_LISTS) && form != Form::kReport) furtherLists(out, form, r);
}

}  // namespace

int plmnInfoString(Appender* report, Appender* line, uint32_t flags, uint32_t list_mask) {
    ReportState& s = reportState();
    std::lock_guard lock(s.plmn_mutex);
    if (!s.plmn.valid) {
        const int status = vesk_get_sim_plmn_info(&s.plmn, list_mask);
        if (status != VESK_OK) return status;
        s.plmn.valid = 1;
    }
    if (list_mask == 0) return 0;
    if ((flags & (VESK_LOG_REPORT | VESK_LOG_PAGES)) && report && report->usable()) {
        writeForm(*report, (flags & VESK_LOG_REPORT) ? Form::kReport : Form::kPage, s.plmn,
                  list_mask);
    }
    if ((flags & 0x1E) && line && line->usable()) writeForm(*line, Form::kLine, s.plmn, list_mask);
    return 0;
}

}  // namespace wanmodem
