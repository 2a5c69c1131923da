// A registry write whose commit meets another process's read: one held past the busy wait fails
// the write whole and leaves the handle free for the next, so that every write answered 0 is
// found by a new process and other processes open and write meanwhile.
#include <errno.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "registry_fixture.h"

namespace {

void endOf(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Runs `work` in a process of its own; the text it answered.
template <class Work>
std::string answerOfProcess(Work&& work) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return "<no pipe>";
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        const std::string answer = work();
        (void)!write(out[1], answer.data(), answer.size());
        _exit(0);
    }
    close(out[1]);
    std::string answer = pid > 0 ? readToEnd(out[0]) : "<no process>";
    close(out[0]);
    if (pid > 0) endOf(pid);
    return answer;
}

// Another process reading the registry's file: it begins a read transaction and keeps it, or
// ends it at once, and holds on until told to let go.
class RegistryReader {
  public:
    RegistryReader(const std::string& file, bool keepsRead) {
        int ready[2], release[2];
        if (pipe2(ready, O_CLOEXEC) != 0) return;
        if (pipe2(release, O_CLOEXEC) != 0) {
            close(ready[0]);
            close(ready[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(release[1]);
            sqlite3* db = nullptr;
            bool reading =
                sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, "BEGIN; SELECT count(*) FROM handlerIds;", nullptr, nullptr,
                             nullptr) == SQLITE_OK;
            if (reading && !keepsRead)
                reading = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
            const char said = reading ? 'y' : 'n';
            (void)!write(ready[1], &said, 1);
            char any;
            while (::read(release[0], &any, 1) < 0 && errno == EINTR) {
            }
            sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(ready[1]);
        close(release[0]);
        release_ = release[1];
        char said = 'n';
        if (pid_ < 0 || ::read(ready[0], &said, 1) != 1) said = 'n';
        close(ready[0]);
        read_ = said == 'y';
    }
    ~RegistryReader() { letGo(); }
    RegistryReader(const RegistryReader&) = delete;
    RegistryReader& operator=(const RegistryReader&) = delete;

    bool read() const { return read_; }
    // Tells the process to let go and waits until it ended.
    void letGo() {
        if (release_ >= 0) close(release_);
        release_ = -1;
        if (pid_ > 0) endOf(pid_);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool read_ = false;
};

std::string registration(const char* handler) {
    return std::string(R"([{"def":"handlerId","assoc":{"handlerId":")") + handler +
           R"(","props":{"name":")" + handler + R"("}}}])";
}

// The value of a property through a handle, "<code>" when the look-up fails.
std::string valueOf(RegHandle* reg, const char* handler, const char* name) {
    RegStringList list = nullptr;
    if (int rc = RegGetPropertyValue(reg, handler, name, &list); rc != REG_OK)
        return "<" + std::to_string(rc) + ">";
    std::string value = list ? list : "";
    free(list);
    return value;
}

const char* const kNames[] = {"k1", "k2", "k3"};

struct ReadCase {
    const char* name;
    bool keepsRead;
};

}  // namespace

// Another process holds a read while h1 is registered; once it let go, h2 is registered and
// three properties set; meanwhile a further process opens the registry and writes; the handle
// closed, a new process finds every write that answered 0 and none that did not.
TEST_F(RegistryTest, AWriteAnswered0IsFoundByANewProcessAfterACommitMetAReader) {
    const ReadCase cases[] = {{"a read held past the busy wait", true},
                              {"a read ended at once", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path(std::string(c.keepsRead ? "held" : "ended") + ".db");
        RegHandle* reg = openAlt(file);
        ASSERT_NE(reg, nullptr);
        int first = -1;
        {
            RegistryReader reader(file, c.keepsRead);
            ASSERT_TRUE(reader.read());
            first = RegRegister(reg, registration("h1").c_str());
            EXPECT_EQ(first, c.keepsRead ? REG_SQL_FAILED : REG_OK);
        }
        EXPECT_EQ(RegRegister(reg, registration("h2").c_str()), REG_OK);
        for (const char* name : kNames) {
            EXPECT_EQ(RegSetPropertyValue(reg, "h2", name, name), REG_OK) << name;
            EXPECT_EQ(valueOf(reg, "h2", name), name);
        }

        // While the handle is open, another process opens the registry and writes.
        EXPECT_EQ(answerOfProcess([&] {
                      RegHandle* other = nullptr;
                      int rc = RegOpenAltRegistry(file.c_str(), &other);
                      if (rc != REG_OK) return "open " + std::to_string(rc);
                      rc = RegSetPropertyValue(other, "elsewhere", "k", "v");
                      RegCloseRegistry(other);
                      return "write " + std::to_string(rc);
                  }),
                  "write 0");
        RegCloseRegistry(reg);

        const std::string found = answerOfProcess([&] {
            RegHandle* fresh = nullptr;
            if (int rc = RegOpenAltRegistry(file.c_str(), &fresh); rc != REG_OK)
                return "open " + std::to_string(rc);
            std::string text =
                "h1=" + valueOf(fresh, "h1", "name") + " h2=" + valueOf(fresh, "h2", "name");
            for (const char* name : kNames)
                text += std::string(" ") + name + "=" + valueOf(fresh, "h2", name);
            text += " elsewhere=" + valueOf(fresh, "elsewhere", "k");
            RegCloseRegistry(fresh);
            return text;
        });
        EXPECT_EQ(found, std::string("h1=") + (first == REG_OK ? "h1" : "") +
                             " h2=h2 k1=k1 k2=k2 k3=k3 elsewhere=v");
    }
}
