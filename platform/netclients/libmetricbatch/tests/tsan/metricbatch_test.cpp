// Device metrics: the metric line parser, the batch wire form and its file names, outbox trimming,
// and a recorded metric travelling from its log to a loopback endpoint as a compressed batch.
#include <configvalues.h>
#include <deviceutil.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dmld.h"
#include "dmld_batch.h"
#include "loopback_http.h"
#include "metrics.pb.h"
#include "nc_fake_peers.h"

namespace {

using Table = std::map<std::string, std::string>;

Table tableOf(GHashTable* t) {
    Table out;
    if (!t) return out;
    GHashTableIter it;
    gpointer k, v;
    g_hash_table_iter_init(&it, t);
    while (g_hash_table_iter_next(&it, &k, &v)) out[static_cast<char*>(k)] = static_cast<char*>(v);
    return out;
}

std::string gunzip(const std::string& data) {
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[4096];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    return out;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MetricBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/dmldroot.XXXXXX";
        root_ = mkdtemp(tmpl);
        for (const char* d : {"/var", "/var/local", "/var/log", "/var/local/log", "/var/lock",
                              "/var/run", "/etc", "/var/local/metrics_outbox", "/proc"})
            mkdir((root_ + d).c_str(), 0755);
        setenv("QZ_TEST_ROOT", root_.c_str(), 1);
        RegHandle* reg = nullptr;
        ASSERT_EQ(RegOpenRegistry(&reg), REG_OK);
        RegCloseRegistry(reg);
        for (int t = 0; t < 5; ++t) legalLimit[t] = -1;
    }
    void TearDown() override {
        unsetenv("QZ_TEST_ROOT");
        EXPECT_EQ(system(("rm -rf '" + root_ + "'").c_str()), 0);
    }
    void write(const std::string& path, const std::string& text) {
        std::ofstream(root_ + path, std::ios::binary) << text;
    }
    std::string outbox() const { return root_ + "/var/local/metrics_outbox/"; }
    std::string root_;
};

struct ParseCase {
    const char* line;
    int limit;  // purge limit of the push
    int rc;
    int type;
    const char* name;
    int value;
    Table metadata;
    Table clickstream;
};

TEST_F(MetricBatchTest, MetricLinesParseAsTheirFieldsSay) {
    std::string old = std::to_string(time(nullptr) - 14 * 86400);
    std::string fresh = std::to_string(time(nullptr) - 60);
    std::vector<ParseCase> cases = {
        {"hdr,1700000000,counter,prog,src,bytes,42,unit=kb,flag",
         -1,
         0,
         0,
         "bytes",
         42,
         {{"unit", "kb"}, {"flag", "null"}},
         {}},
        {"hdr,1700000000,timer,prog,src,t,7", -1, 0, 1, "t", 7, {}, {}},
        {"hdr,1700000000,clickstream,app,view,page=home,discrete,lang=en",
         -1,
         0,
         2,
         nullptr,
         0,
         {{"lang", "en"}},
         {{"page", "home"}}},
        {"hdr,1700000000,clickstream,app,view,page=home,discrete,lang",
         -1,
         -2,
         0,
         nullptr,
         0,
         {},
         {}},
        {"hdr,1700000000,clickstream,app,view", -1, 0, 2, nullptr, 0, {}, {}},
        {"hdr,1700000000,gauge,prog,src,x,1", -1, -2, 0, nullptr, 0, {}, {}},
        {"hdr,,1700000000,,counter,prog,,src,n,5,", -1, 0, 0, "n", 5, {}, {}},
        {"hdr,1700000000,counter,prog,src,n,5,a=b=c", -1, -2, 0, nullptr, 0, {}, {}},
        {"hdr,1700000000,counter,prog,src,n,5,a=b=", -1, 0, 0, "n", 5, {{"a", "b"}}, {}},
        {"hdr,1700000000,counter,prog,src,n,5,===", -1, -2, 0, nullptr, 0, {}, {}},
        {"hdr,1700000000,counter,prog,src,n,5,k=1,k=2", -1, 0, 0, "n", 5, {{"k", "2"}}, {}},
        {"hdr,1700000000,counter,prog,src,n,abc", -1, 0, 0, "n", 0, {}, {}},
        {"hdr,1700000000,clickstream,app,view,=x", -1, -2, 0, nullptr, 0, {}, {}},
        {"hdr,1700000000,clickstream,app,view,p", -1, -2, 0, nullptr, 0, {}, {}},
        {"hdr,1700000000,counter,prog,src,n", -1, -2, 0, nullptr, 0, {}, {}},
        {"hdr,1700000000,counter,prog", -1, -2, 0, nullptr, 0, {}, {}},
        {"hdr", -1, -2, 0, nullptr, 0, {}, {}},
        {",,,", -1, -2, 0, nullptr, 0, {}, {}},
    };
    std::string oldLine = "hdr," + old + ",clickstream,app,view,a=b";
    std::string zeroLine = "hdr,0,clickstream,app,view,a=b";
    std::string freshLine = "hdr," + fresh + ",clickstream,app,view,a=b";
    cases.push_back({oldLine.c_str(), 1123200, -2, 0, nullptr, 0, {}, {}});
    cases.push_back({zeroLine.c_str(), 1123200, -2, 0, nullptr, 0, {}, {}});
    cases.push_back({freshLine.c_str(), 1123200, 0, 2, nullptr, 0, {}, {{"a", "b"}}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        legalLimit[UPLOAD_ANONYMOUS_CLICKSTREAM] = c.limit;
        std::vector<char> line(c.line, c.line + strlen(c.line) + 1);
        metric_record_s* record = nullptr;
        ASSERT_EQ(parse_metric_log_record(line.data(), &record, UPLOAD_ANONYMOUS_CLICKSTREAM),
                  c.rc);
        if (c.rc != 0) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        EXPECT_EQ(record->type, c.type);
        EXPECT_STREQ(record->name, c.name);
        EXPECT_EQ(record->value, c.value);
        EXPECT_EQ(tableOf(record->metadata), c.metadata);
        EXPECT_EQ(tableOf(record->clickstream_metadata), c.clickstream);
        metric_record_t_free_safe(record);
    }
}

TEST_F(MetricBatchTest, BatchMessagesUseTheWireLayoutAndFileNames) {
    metrics::DataPointMessage point;
    point.set_name("a");
    point.set_value("1");
    point.set_samplesize(1);
    point.set_type(metrics::DataPointMessage::CLICKSTREAM);
    EXPECT_EQ(point.SerializeAsString(), std::string("\x0a\x01"
                                                     "a"
                                                     "\x12\x01"
                                                     "1"
                                                     "\x18\x01\x20\x03",
                                                     10));

    metrics::MetricBatchMessage batch;
    batch.set_deviceserialnumber("S");
    batch.set_devicetype("T");
    batch.set_tag("ZIZA");
    auto* pair = batch.add_metadata();
    pair->set_key("k");
    pair->set_value("v");
    auto* entry = batch.add_metricentry();
    entry->set_timestamp(1000);
    entry->set_program("p");
    entry->set_source("s");
    *entry->add_datapoint() = point;
    const std::string expected =
        std::string("\x0a\x01S\x12\x01T\x1a\x04ZIZA\x22\x06\x0a\x01k\x12\x01v", 20) +
        std::string("\x2a\x15\x08\xe8\x07\x12\x01p\x1a\x01s\x22\x0a", 13) +
        point.SerializeAsString();
    EXPECT_EQ(batch.SerializeAsString(), expected);

    // A value outside the enumeration leaves the field unset.
    metrics::DataPointMessage odd;
    ASSERT_TRUE(odd.ParsePartialFromString(std::string("\x20\x07", 2)));
    EXPECT_FALSE(odd.has_type());

    time_t before = time(nullptr);
    char* path = serialize_batch_to_file(&batch, 3, UPLOAD_ANONYMOUS_CLICKSTREAM);
    ASSERT_NE(path, nullptr);
    char expectedName[128];
    snprintf(expectedName, sizeof expectedName, "metrics_batch_clickstream_3_%012ld",
             static_cast<long>(before));
    EXPECT_EQ(std::string(path), outbox() + expectedName);
    EXPECT_EQ(gunzip(readWhole(path)), expected);
    g_free(path);
}

TEST_F(MetricBatchTest, TrimmingDeletesMatchingFilesInPathOrderUntilUnderTheLimit) {
    write("/var/local/metrics_outbox/b_1.dmld_temp", std::string(300000, 'x'));
    write("/var/local/metrics_outbox/a_1.dmld_temp", std::string(150000, 'x'));
    write("/var/local/metrics_outbox/metrics_batch_0_000000000001", std::string(150000, 'x'));
    EXPECT_EQ(get_directory_size(DMLD_OUTBOX), 600000);
    EXPECT_EQ(rotate_metrics_files(".dmld_temp", SEARCH_ENDS_WITH), 0);
    EXPECT_NE(access((outbox() + "a_1.dmld_temp").c_str(), F_OK), 0);
    EXPECT_EQ(access((outbox() + "b_1.dmld_temp").c_str(), F_OK), 0);

    // Batch files are selected by their prefix.
    write("/var/local/metrics_outbox/metrics_batch_1_000000000002", std::string(200000, 'x'));
    EXPECT_EQ(rotate_metrics_files("metrics_batch_", SEARCH_BEGINS_WITH), 0);
    EXPECT_NE(access((outbox() + "metrics_batch_0_000000000001").c_str(), F_OK), 0);
    EXPECT_EQ(access((outbox() + "metrics_batch_1_000000000002").c_str(), F_OK), 0);

    // Three small files count as 1,024 bytes each.
    EXPECT_EQ(system(("rm -f '" + outbox() + "'*").c_str()), 0);
    for (const char* n : {"x1", "x2", "x3"})
        write(std::string("/var/local/metrics_outbox/") + n, std::string(200, 'x'));
    EXPECT_EQ(get_directory_size(DMLD_OUTBOX), 3072);
}

// What the transfer service reports decides whether a batch file goes; only batch files directly
// in the outbox are ever deleted, and only the transfer service is listened to.
TEST_F(MetricBatchTest, TransferOutcomesRetireBatchFilesOfTheOutboxOnly) {
    nc_testing::FakeTransfer transfer;
    SipcHandleStruct* saved = sipc_handle;
    sipc_handle = SipcOpen("com.vexo33.devicemetrics.outcomes");
    ASSERT_EQ(SipcRegisterHasharrayProperty(sipc_handle, "transferProgressHandler",
                                            sipc_handle_transfer_progress_callback, nullptr),
              0u);
    write("/victim", "keep me");
    write("/var/local/metrics_outbox/notabatch", "x");
    struct Case {
        const char* name;  // below the test root
        int status;
        int response;
        long ageSeconds;
        bool deleted;
    };
    const Case cases[] = {
        {"/var/local/metrics_outbox/metrics_batch_0_000000000001", 8, 200, 0, true},
        {"/var/local/metrics_outbox/metrics_batch_1_000000000001", 6, 503, 0, false},
        {"/var/local/metrics_outbox/metrics_batch_2_000000000001", 6, 400, 0, true},
        {"/var/local/metrics_outbox/metrics_batch_3_000000000001", 9, 500, 0, true},
        {"/var/local/metrics_outbox/metrics_batch_clickstream_0_000000000001", 5, 0, 2 * 86400,
         true},
        {"/var/local/metrics_outbox/metrics_batch_clickstream_1_000000000001", 5, 0, 0, false},
        {"/victim", 8, 200, 0, false},
        {"/var/local/metrics_outbox/notabatch", 8, 200, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = root_ + c.name;
        if (access(path.c_str(), F_OK) != 0) write(c.name, "batch");
        if (c.ageSeconds) {
            struct timespec times[2] = {{time(nullptr) - c.ageSeconds, 0},
                                        {time(nullptr) - c.ageSeconds, 0}};
            utimensat(AT_FDCWD, path.c_str(), times, 0);
        }
        nc_testing::Hash note{{"id", {true, 5, {}}},
                              {"status", {true, c.status, {}}},
                              {"response_code", {true, c.response, {}}},
                              {"client_data", {false, 0, path}}};
        EXPECT_EQ(
            transfer.notify("com.vexo33.devicemetrics.outcomes", "transferProgressHandler", note),
            0u);
        EXPECT_EQ(access(path.c_str(), F_OK) != 0, c.deleted);
    }
    // Anyone else is not listened to.
    std::string kept = root_ + "/var/local/metrics_outbox/metrics_batch_1_000000000001";
    SipcHandleStruct* stranger = SipcOpen("com.test.stranger");
    SipcHasharrayHandleStruct* a = SipcHasharrayNew(stranger);
    int index = 0;
    SipcHasharrayAddHash(a, &index);
    SipcHasharrayPutInt(a, index, "status", 8);
    SipcHasharrayPutString(a, index, "client_data", kept.c_str());
    SipcHasharrayHandleStruct* reply = nullptr;
    EXPECT_EQ(SipcAccessHasharrayProperty(stranger, "com.vexo33.devicemetrics.outcomes",
                                          "transferProgressHandler", a, &reply),
              static_cast<SipcStatus>(sipcErrAccessNotAllowed));
    if (reply) SipcHasharrayDestroy(reply);
    SipcHasharrayDestroy(a);
    SipcClose(stranger);
    EXPECT_EQ(access(kept.c_str(), F_OK), 0);
    SipcClose(sipc_handle);
    sipc_handle = saved;
}

// Clickstream logs parked while Wi-Fi was missing are encoded as clickstream batches of their kind
// once the device is online, and only then posted.
TEST_F(MetricBatchTest, ParkedClickstreamLogsBecomeClickstreamBatches) {
    nc_testing::FakeTransfer transfer;
    transfer.setPerform(false);
    SipcHandleStruct* saved = sipc_handle;
    sipc_handle = SipcOpen("com.vexo33.devicemetrics.parked");
    ASSERT_EQ(setDeviceType("A1B2"), 0);
    ASSERT_EQ(get_device_type(), 0);
    ASSERT_EQ(get_sessionid(), 0);
    ASSERT_EQ(get_anonymous_customerid(), 0);
    write("/proc/usid", "G0A1SERIAL\n");
    ASSERT_EQ(get_DSN(), 0);
    EXPECT_STREQ(g_device_dsn, "G0A1SERIAL\n");  // the line end stays part of the value
    const std::string session = g_anonymous_random_sessionid;
    ASSERT_EQ(session.size(), 19u);
    EXPECT_EQ(session.find_first_not_of("0123456789-"), std::string::npos);
    EXPECT_EQ(session[3], '-');
    EXPECT_EQ(session[11], '-');
    legalLimit[UPLOAD_ANONYMOUS_CLICKSTREAM] = 1123200;
    const std::string now = std::to_string(time(nullptr));
    write("/var/local/metrics_outbox/anonymous_clickstream_metrics_000000000001_1.dmld_temp",
          "hdr," + now +
              ",clickstream,reader,page,view=home,discrete,lang=en\nhdr,0,clickstream,reader,page,"
              "view=old\n");
    write("/var/local/metrics_outbox/metrics_batch_0_000000000001", "older batch");

    // An orphan walk posts batches only, never the parked raw lines.
    __atomic_store_n(&g_dmld_enabled, 1, __ATOMIC_RELAXED);
    EXPECT_EQ(enqueue_orphaned_metric_batches(), 0);
    auto walk = transfer.requests();
    ASSERT_EQ(walk.size(), 1u);
    EXPECT_EQ(walk[0].keys.at("source").text, outbox() + "metrics_batch_0_000000000001");
    EXPECT_EQ(walk[0].keys.at("transport_wifi").number, 1);

    encode_and_upload_outbox_logs(nullptr);
    std::vector<std::string> posted;
    for (const auto& r : transfer.requests())
        if (r.property == "request_upload") posted.push_back(r.keys.at("source").text);
    ASSERT_EQ(posted.size(), 3u);  // the walk's batch, the summary and the clickstream batch
    EXPECT_NE(posted[2].find("/metrics_batch_clickstream_0_"), std::string::npos);
    EXPECT_NE(
        access((outbox() + "anonymous_clickstream_metrics_000000000001_1.dmld_temp").c_str(), F_OK),
        0);
    metrics::MetricBatchMessage batch;
    ASSERT_TRUE(batch.ParseFromString(gunzip(readWhole(posted[2]))));
    std::map<std::string, std::string> meta;
    for (const auto& kv : batch.metadata()) meta[kv.key()] = kv.value();
    EXPECT_EQ(meta["CustomerId"], g_anonymous_customerid);
    EXPECT_EQ(meta["Session"], session);
    EXPECT_EQ(meta["REMOTE_ADDR"], "10.0.0.1");
    ASSERT_EQ(batch.metricentry_size(),
              2);  // the fresh line and the count; the stale line is dropped
    EXPECT_EQ(batch.metricentry(0).datapoint(0).name(), "view");
    EXPECT_EQ(batch.metricentry(0).datapoint(0).type(), metrics::DataPointMessage::CLICKSTREAM);
    SipcClose(sipc_handle);
    sipc_handle = saved;
    __atomic_store_n(&g_dmld_enabled, 0, __ATOMIC_RELAXED);
}

// Lines are read whole however long they are (up to a bound), and a log is deleted only once its
// batch is in the outbox.
TEST_F(MetricBatchTest, EncodingReadsWholeLinesAndKeepsTheLogUntilItsBatchIsWritten) {
    ASSERT_EQ(setDeviceType("A1B2"), 0);
    ASSERT_EQ(get_device_type(), 0);
    const std::string longValue(3000, 'v');
    const std::string log = root_ + "/var/log/metrics_generic.dmld_temp";
    write("/var/log/metrics_generic.dmld_temp",
          "hdr,1700000000,counter,prog,src,big,1,k=" + longValue + "\n" +
              "hdr,1700000000,counter,prog,src,huge,1,k=" + std::string(70000, 'x') + "\n");
    GList* files = g_list_prepend(nullptr, g_strdup(log.c_str()));
    GList* batches = nullptr;

    // Without an outbox the batch cannot be written: the log stays.
    ASSERT_EQ(system(("rm -rf '" + outbox() + "'").c_str()), 0);
    EXPECT_EQ(encode_metrics_files(files, &batches, true, UPLOAD_GENERIC), -1);
    EXPECT_EQ(access(log.c_str(), F_OK), 0);
    EXPECT_EQ(batches, nullptr);

    mkdir(outbox().c_str(), 0775);
    EXPECT_EQ(encode_metrics_files(files, &batches, true, UPLOAD_GENERIC), 0);
    EXPECT_NE(access(log.c_str(), F_OK), 0);
    ASSERT_EQ(g_list_length(batches), 2u);  // the summary first, then the file's batch
    metrics::MetricBatchMessage batch;
    ASSERT_TRUE(
        batch.ParseFromString(gunzip(readWhole(static_cast<const char*>(batches->next->data)))));
    ASSERT_EQ(batch.metricentry_size(), 2);  // the long line whole; the over-long one skipped
    EXPECT_EQ(batch.metricentry(0).datapoint(0).name(), "big");
    EXPECT_EQ(batch.metricentry(0).datapoint(1).value(), longValue);
    g_list_free_full(files, g_free);
    g_list_free_full(batches, g_free);
}

// The whole road: lines in the generic log, a push requested over the bus, batch files posted to
// the transfer service, uploaded to a loopback endpoint, and deleted once reported.
TEST_F(MetricBatchTest, RecordedMetricReachesTheEndpointAsCompressedBatch) {
    // The daemon starts once in a process (it keeps its service and timer thread to the end).
    static bool started = false;
    if (started) GTEST_SKIP() << "the daemon has run in this process already";
    started = true;
    signal(SIGHUP, SIG_IGN);
    write("/var/run/syslog-ng.pid", std::to_string(getpid()) + "\n");
    write("/proc/usid", "G0A1SERIAL\n");
    ASSERT_EQ(setDeviceType("A1B2"), 0);
    tmd_testing::LoopbackHttp endpoint("ok");
    RegHandle* reg = nullptr;
    ASSERT_EQ(RegOpenRegistry(&reg), REG_OK);
    ASSERT_EQ(RegSetPropertyValue(reg, "dmld.metrics", "classes", "generic,noisy"), REG_OK);
    RegCloseRegistry(reg);
    const std::map<std::string, std::string> config = {
        {"dmld.enabled", "1"},
        {"dmld.metrics.metric_classes_map", "loud:src=noisy"},
        {"dmld.metrics.overrides", "noisy=never_transmit"},
        {"dmld.metrics.blacklist", "prog:src:secret"},
        {"dmld.beta.user.key", "beta"},
        {"dmld.dms.endpointURL", endpoint.url("/metricsBatch")},
    };
    for (const auto& [k, v] : config) ASSERT_EQ(setDynamicConfigValue(k.c_str(), v.c_str()), 0);
    write("/var/log/metrics_generic",
          "hdr,1700000000,counter,prog,src,bytes,42,unit=kb\n"
          "hdr,1700000000,counter,loud,src,dropped,1\n"
          "hdr,1700000000,counter,prog,src,secret,9\n"
          "hdr,0,timer,prog,src,wait,5\n"
          "not a metric line\n");

    nc_testing::FakeTransfer transfer;
    ASSERT_EQ(initialize_dmld(), 0);
    // The anonymous customer id was made once and kept.
    RegStringList stored = nullptr;
    ASSERT_EQ(getDynamicConfigValue("com.vexo33.devicemetrics.random.customerid", &stored), 0);
    std::string customer = stored;
    free(stored);
    EXPECT_EQ(customer.size(), 9u);
    EXPECT_EQ(customer, g_anonymous_customerid);

    std::thread worker([] { start_dmld_worker_loop(); });
    struct StopWorker {
        std::thread& t;
        ~StopWorker() {
            enqueue_dmld_request(DMLD_REQUEST_SHUTDOWN);
            t.join();
        }
    } stop{worker};
    SipcHandleStruct* client = SipcOpen("com.test.dmldclient");
    EXPECT_EQ(SipcSetIntProperty(client, "com.vexo33.devicemetrics", "pushAllMetrics", 1), 0u);
    EXPECT_EQ(SipcSetIntProperty(client, "com.vexo33.devicemetrics", "pushHighPriorityMetricsX", 1),
              8u);
    std::vector<nc_testing::Request> requests;
    for (auto& r : transfer.waitFor("request_upload", 2))
        if (r.property == "request_upload") requests.push_back(r);
    ASSERT_EQ(requests.size(), 2u);
    // The summary batch is posted first, then the file's batch.
    const auto& first = requests[0].keys;
    EXPECT_NE(first.at("source").text.find("metrics_batch_1_"), std::string::npos);
    EXPECT_EQ(first.at("url").text, endpoint.url("/metricsBatch"));
    EXPECT_EQ(first.at("priority").number, 2000);
    EXPECT_EQ(first.at("transport_any").number, 1);
    EXPECT_EQ(first.at("notify_prop").text, "transferProgressHandler");
    const std::string headers = first.at("extra_headers").text;
    const std::string defaults =
        "x-codec-format:ProtocolBuffer\nx-codec-version:1.0\nContent-Encoding:gzip\n";
    ASSERT_GE(headers.size(), defaults.size());
    EXPECT_EQ(headers.substr(headers.size() - defaults.size()), defaults);
    std::string batchPath = requests[1].keys.at("source").text;
    // Once reported as uploaded, the batch is dequeued and deleted.
    ASSERT_TRUE(nc_testing::eventually([&] { return access(batchPath.c_str(), F_OK) != 0; }));
    transfer.waitFor("dequeue", 2);

    // One of the bodies sent is the file's batch; the endpoint received what was sent.
    auto uploads = transfer.uploads();
    ASSERT_EQ(uploads.size(), 2u);
    std::string last = endpoint.lastRequestBody();
    EXPECT_TRUE(last == uploads[0] || last == uploads[1]);
    metrics::MetricBatchMessage batch;
    ASSERT_TRUE(batch.ParseFromString(gunzip(uploads[0])));
    if (batch.metricentry_size() > 0 && batch.metricentry(0).program() == "dmld") {
        ASSERT_TRUE(batch.ParseFromString(gunzip(uploads[1])));
    }
    EXPECT_EQ(batch.tag(), "ZIZA");
    EXPECT_EQ(batch.devicetype(), "A1B2");
    std::vector<std::string> names;
    for (const auto& e : batch.metricentry())
        for (const auto& p : e.datapoint())
            names.push_back(e.program() + ":" + p.name() + "=" + p.value());
    // bytes and wait kept (loud:src never transmitted, secret blacklisted), with their metadata,
    // request ids and the count of data points; the bad line only counted as a parse error.
    std::vector<std::string> kept;
    for (const auto& n : names)
        if (n.find("RequestId") == std::string::npos) kept.push_back(n);
    EXPECT_EQ(kept,
              (std::vector<std::string>{"prog:bytes.beta=42", "prog:unit=kb", "prog:wait.beta=5",
                                        "dmld:com.vexo33.devicemetrics.numGenericDatapoints=3"}));
    ASSERT_GE(batch.metricentry_size(), 2);
    EXPECT_EQ(batch.metricentry(0).timestamp(), 1700000000000LL);
    EXPECT_GT(batch.metricentry(1).timestamp(), 1700000000000LL);  // stamped with the file's start
    const auto& requestId = batch.metricentry(0).datapoint(2);
    EXPECT_EQ(requestId.name(), "RequestId");
    EXPECT_EQ(requestId.value().size(), 20u);
    EXPECT_EQ(requestId.value().find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_NE(access((root_ + "/var/log/metrics_generic.dmld_temp").c_str(), F_OK), 0);

    // A metrics upload item of the to-do service is taken and reported at once; from anyone
    // else it is refused.
    nc_testing::FakeTodo todo;
    const std::string item =
        R"({"todoItem":{"id":"m1","topic":"legacy.UPLOAD.METR","payload":null,"hash":null,"reason":"x","cookie":null}})";
    EXPECT_EQ(todo.handItem("com.vexo33.devicemetrics", item), 0u);
    auto reports = todo.waitForReports(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(
        reports[0],
        R"({"reportStatus":{"id":"m1","status":1,"description":"MetricsUploading","topic":"legacy.UPLOAD.METR","cookie":null}})");
    EXPECT_EQ(
        SipcSetStringProperty(client, "com.vexo33.devicemetrics", "handleToDoItem", item.c_str()),
        static_cast<SipcStatus>(sipcErrAccessNotAllowed));

    // The refresh-cache handshake answers known cookies only.
    SipcHandleStruct* cache = SipcOpen("com.vexo33.refreshCache");
    struct Answers {
        std::mutex mutex;
        std::vector<std::string> cookies;
        std::vector<std::string> taken() {
            std::lock_guard<std::mutex> lock(mutex);
            return cookies;
        }
    } answers;
    SipcRegisterStringProperty(
        cache, "refreshCacheSuccess", nullptr,
        [](SipcHandleStruct*, const char*, const char* v, void* data) -> SipcStatus {
            auto* a = static_cast<Answers*>(data);
            std::lock_guard<std::mutex> lock(a->mutex);
            a->cookies.emplace_back(v);
            return sipcErrNone;
        },
        &answers);
    EXPECT_EQ(
        SipcSetStringProperty(client, "com.vexo33.devicemetrics", "refreshCache", "someoneElse"),
        0u);
    EXPECT_EQ(SipcSetStringProperty(client, "com.vexo33.devicemetrics", "refreshCache", "dmld"),
              0u);
    EXPECT_TRUE(nc_testing::eventually([&] { return !answers.taken().empty(); }));
    EXPECT_EQ(answers.taken(), std::vector<std::string>{"dmld"});
    SipcClose(cache);

    // A configuration change of the enabled flag takes effect at once.
    SipcHandleStruct* dynconfig = SipcOpen("com.vexo33.dynconfig");
    ASSERT_EQ(setDynamicConfigValue("dmld.enabled", "0"), 0);
    SipcCreateAndSendEventWithParameters(dynconfig, "dynamicConfigUpdated", "%d%s%s", 2,
                                         "other.key", "dmld.enabled");
    EXPECT_TRUE(nc_testing::eventually(
        [] { return __atomic_load_n(&g_dmld_enabled, __ATOMIC_RELAXED) == 0; }));
    SipcClose(dynconfig);

    SipcClose(client);
}

}  // namespace
