// The self-update client: checks the configured endpoints in order, downloads
// the offered build with progress events, verifies its minisign signature
// before anything runs, puts the new executable in place atomically and
// restarts the program.
#include <fcntl.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "framework/handover.hpp"
#include "framework/internal.hpp"
#include "framework/update_logic.hpp"

namespace tw::fw {
namespace {

// Used when the page gives no positive "timeout"; one deadline covers all endpoints together, not
// each one.
constexpr int DEFAULT_CHECK_TIMEOUT_MS = 30000;
// A manifest is a version, notes and a few addresses and signatures.
constexpr std::size_t MAX_MANIFEST = 256 * 1024;
// The download session's "timeout" property, in seconds, which libsoup applies to socket I/O: a
// transfer that stalls for a minute fails, while a slow but steady one may run as long as it
// needs.
constexpr guint DOWNLOAD_IDLE_TIMEOUT_S = 60;
// 1 GiB cap on the body kept in memory; on_chunk fails the download before a chunk would cross it.
constexpr std::size_t MAX_DOWNLOAD = std::size_t(1) << 30;
// Bytes asked for per asynchronous read; a read may return fewer.
constexpr gsize READ_CHUNK = 64 * 1024;
// Passed to release_for and filled into {{bundle_type}}, so the endpoint and the manifest lookup
// agree on the kind.
constexpr std::string_view BUNDLE_KIND = "bin";

// Only 200–299 count: 204 passes, 304 and 404 fail.
bool success(guint status) { return status >= 200 && status < 300; }

// Writes the new executable beside the running one and renames it over it:
// either the whole new file is in place or nothing changed.
Status replace_executable(const std::string& target, const std::vector<std::uint8_t>& data) {
  // Without a path there is no directory to write beside.
  if (target.empty()) return make_error("cannot name the running executable");
  GOwned<char> dir(g_path_get_dirname(target.c_str()));
  GOwned<char> base(g_path_get_basename(target.c_str()));
  // The temporary file sits in the target's own directory so the rename stays on one file system
  // and replaces the file atomically; the leading dot hides it and mkostemp replaces the X's with
  // a unique suffix.
  std::string tmp = std::string(dir.get()) + "/." + base.get() + ".update-XXXXXX";
  // O_CLOEXEC keeps the descriptor out of any child process started while it is open.
  int fd = mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return make_error("cannot write beside " + target + ": " + std::strerror(errno));
  std::size_t at = 0;
  bool ok = true;
  // write may take fewer bytes than asked, so the loop resumes at `at`; EINTR retries, and a zero
  // return counts as failure so the loop cannot spin.
  while (ok && at < data.size()) {
    ssize_t n = write(fd, data.data() + at, data.size() - at);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) at += std::size_t(n);
  }
  // The mode is set and the data flushed before the rename, so the name never points at a partly
  // written or non-executable file after a crash.
  ok = ok && fchmod(fd, 0755) == 0 && fsync(fd) == 0;
  // close runs even after an earlier failure so the descriptor is not leaked; its own failure also
  // fails the install.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), target.c_str()) != 0) {
    // Taken before unlink, which may change errno.
    std::string why = std::strerror(errno);
    unlink(tmp.c_str());
    return make_error("cannot install the update: " + why);
  }
  // Syncing the directory makes the rename itself durable; a failure here is ignored because the
  // new file is already in place.
  if (int dfd = open(dir.get(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return {};
}

// Cancels `cancellable` once `ms` have passed, unless it goes first. The timer
// runs on the main loop, so a worker blocked in a read is woken from outside.
class Deadline {
 public:
  // The callback holds its own reference to the cancellable, dropped with the source, so the timer
  // never fires on a freed object; nullptr attaches it to the default context, the main loop.
  Deadline(GCancellable* cancellable, guint ms) : source_(g_timeout_source_new(ms)) {
    g_source_set_callback(
        source_, [](gpointer c) { g_cancellable_cancel(G_CANCELLABLE(c)); return G_SOURCE_REMOVE; },
        g_object_ref(cancellable), g_object_unref);
    g_source_attach(source_, nullptr);
  }
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  // Destroying the source stops a timer that has not fired, so a check that ended early is not
  // cancelled afterwards.
  ~Deadline() {
    g_source_destroy(source_);
    g_source_unref(source_);
  }

 private:
  GSource* source_;
};

// One endpoint's manifest, read whole but never past MAX_MANIFEST. Blocking:
// runs on a worker, and `cancellable` ends it.
Result<UpdateManifest> fetch_manifest(SoupSession* session, const std::string& url, GCancellable* cancellable) {
  // soup_message_new gives null for an address it cannot parse.
  auto msg = GRef<SoupMessage>::adopt(soup_message_new("GET", url.c_str()));
  if (!msg) return make_error("bad endpoint " + url);
  soup_message_headers_append(soup_message_get_request_headers(msg.get()), "Accept", "application/json");
  GErrorHolder err;
  // Returns once the headers arrive; the body is read below. The deadline's cancellable can abort
  // it at either stage.
  auto stream = GRef<GInputStream>::adopt(soup_session_send(session, msg.get(), cancellable, err.out()));
  if (!stream) return make_error(err.message());
  guint status = soup_message_get_status(msg.get());
  // A non-2xx answer fails this endpoint only; fetch_first_manifest then tries the next one.
  if (!success(status)) return make_error("status " + std::to_string(status));
  SoupMessageHeaders* headers = soup_message_get_response_headers(msg.get());
  const Error too_large = make_error("the update manifest is larger than " + std::to_string(MAX_MANIFEST / 1024) + " KiB");
  // A declared Content-Length over the cap is refused before any body is read; chunked or
  // undeclared lengths are capped by the read loop instead.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
      soup_message_headers_get_content_length(headers) > goffset(MAX_MANIFEST))
    return too_large;
  std::string text;
  char buf[16 * 1024];
  for (;;) {
    // one byte past the cap tells a manifest of exactly the cap from a longer one
    gsize want = std::min(sizeof buf, MAX_MANIFEST + 1 - text.size());
    gssize n = g_input_stream_read(stream.get(), buf, want, cancellable, err.out());
    if (n < 0) return make_error(err.message());
    if (n == 0) break;
    text.append(buf, std::size_t(n));
    if (text.size() > MAX_MANIFEST) return too_large;  // the stream goes, and its connection with it
  }
  // A manifest that does not parse also fails this endpoint, so the next one is tried.
  return parse_manifest(text);
}

// The first endpoint that gives a valid manifest, all of them within one deadline.
Result<UpdateManifest> fetch_first_manifest(const std::vector<std::string>& urls, guint deadline_ms) {
  // Zero timeouts turn off the session's own timers, leaving the Deadline as the only limit; one
  // session serves every endpoint of this check and goes with it.
  auto session = GRef<SoupSession>::adopt(soup_session_new_with_options("timeout", 0u, "idle-timeout", 0u, nullptr));
  auto cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  Deadline deadline(cancellable.get(), deadline_ms);
  // Returned as is when the list is empty.
  Result<UpdateManifest> last = make_error("no update endpoint");
  for (const std::string& url : urls) {
    // After the deadline fires the remaining endpoints are skipped: with a 30000 ms budget and a
    // first endpoint that hangs, the second is never tried.
    if (g_cancellable_is_cancelled(cancellable.get())) break;
    last = fetch_manifest(session.get(), url, cancellable.get());
    if (last) return last;
  }
  // The timeout message replaces the last endpoint's error, which after a cancel is only the
  // cancellation itself.
  if (g_cancellable_is_cancelled(cancellable.get()))
    return make_error("no answer within " + std::to_string(deadline_ms) + " ms");
  return last;
}

// An update offered to the page, kept in found_ under its rid until resources.close erases it.
struct Found {
  UpdateManifest manifest;
  PlatformRelease release;
  std::optional<std::vector<std::uint8_t>> verified;  // set once downloaded and verified
};

class Updater;

// One update check. The endpoints are fetched and the manifest parsed on a
// thread of its own; the page's reply is touched on the main thread only.
struct CheckJob {
  // The job is owned through a raw pointer from check until on_checked wraps it; the worker writes
  // only urls' reader and outcome.
  Updater* updater;
  Reply reply;
  std::vector<std::string> urls;  // the endpoints, placeholders filled in
  guint deadline_ms;
  Result<UpdateManifest> outcome = make_error("no update endpoint");
};

// Passed as user data through every download callback; each path ends in fail or finished, and
// both delete it.
struct DownloadJob {
  Updater* updater;
  Reply reply;
  // Looked up again in finished, since resources.close may erase the entry while the download
  // runs.
  std::uint32_t rid;
  // 0 means no progress events are sent.
  std::uint32_t channel;
  std::string window;
  bool install_after;
  GRef<SoupMessage> message;
  GRef<GInputStream> stream;
  std::vector<std::uint8_t> data;
};

class Updater final : public Component {
 public:
  Status init(AppImpl& app) override {
    app_ = &app;
    endpoints_ = app.bundle().updater.endpoints;
    pubkey_ = app.bundle().updater.pubkey;
#ifdef TARNWICK_TEST_HOOKS
    if (const char* e = std::getenv("TARNWICK_TEST_UPDATE_ENDPOINTS")) {
      endpoints_.clear();
      std::string list = e;
      // Splits on every comma and keeps empty items: "a,b" gives "a" and "b", "a," gives "a" and
      // "", and an empty value gives one empty endpoint.
      for (std::size_t start = 0; start <= list.size();) {
        std::size_t comma = std::min(list.find(',', start), list.size());
        endpoints_.push_back(list.substr(start, comma - start));
        start = comma + 1;
      }
    }
    if (const char* k = std::getenv("TARNWICK_TEST_UPDATE_PUBKEY")) pubkey_ = k;
#endif
    // Only downloads use this long-lived session; each check makes its own.
    download_session_ = GRef<SoupSession>::adopt(soup_session_new_with_options("timeout", DOWNLOAD_IDLE_TIMEOUT_S, nullptr));
    return {};
  }

  void add_commands(CommandTable& t) override {
    t["updater.check"] = [this](CallContext&, const nlohmann::json& a, Reply r) { check(a, std::move(r)); };
    t["updater.download"] = [this](CallContext& c, const nlohmann::json& a, Reply r) {
      download(c, a, std::move(r), false);
    };
    t["updater.download_and_install"] = [this](CallContext& c, const nlohmann::json& a, Reply r) {
      download(c, a, std::move(r), true);
    };
    t["updater.install"] = [this](CallContext&, const nlohmann::json& a, Reply r) {
      // Only an entry whose download was verified can be installed; a missing rid becomes 0, which
      // next_rid_ never hands out.
      auto it = found_.find(a.value("rid", 0u));
      if (it == found_.end() || !it->second.verified) return r.fail("nothing downloaded to install");
      install(*it->second.verified, r);
    };
    t["resources.close"] = [this](CallContext&, const nlohmann::json& a, Reply r) {
      // Erasing drops the manifest and any verified bytes; an unknown rid still answers ok.
      found_.erase(a.value("rid", 0u));
      r.ok(nullptr);
    };
  }

 private:
  // ---- check ----

  void check(const nlohmann::json& args, Reply reply) {
    int timeout_ms = DEFAULT_CHECK_TIMEOUT_MS;
    // Only a positive number replaces the default, clamped to 1–600000 ms and truncated: 0.5
    // becomes 1, 1e9 becomes 600000.
    if (auto it = args.find("timeout"); it != args.end() && it->is_number() && it->get<double>() > 0)
      timeout_ms = int(std::clamp(it->get<double>(), 1.0, 600000.0));
    auto* job = new CheckJob{this, std::move(reply), {}, guint(timeout_ms)};
    // Placeholders are filled on the main thread, before the worker starts, with the running
    // version and this build's target and architecture.
    for (const auto& e : endpoints_)
      job->urls.push_back(fill_endpoint(e, app_->bundle().version, update_target(), update_arch(), BUNDLE_KIND));
    try {
      // The worker never touches the reply; g_idle_add hands the job back to the main loop, which
      // calls on_checked.
      std::thread([job] {
        job->outcome = fetch_first_manifest(job->urls, job->deadline_ms);
        g_idle_add(on_checked, job);  // back to the main thread with the outcome
      }).detach();
    } catch (const std::exception& e) {
      job->reply.fail(std::string("cannot check for an update: ") + e.what());
      delete job;
    }
  }

  static gboolean on_checked(gpointer data) {
    // The unique_ptr frees the job on every branch, including exceptions.
    std::unique_ptr<CheckJob> job(static_cast<CheckJob*>(data));
    try {
      if (!job->outcome)
        job->reply.fail("could not fetch a valid update manifest: " + job->outcome.error().message);
      else
        job->updater->answer_check(*job, std::move(*job->outcome));
    } catch (const std::exception& e) {
      job->reply.fail(e.what());
    } catch (...) {
      job->reply.fail("could not fetch a valid update manifest");
    }
    return G_SOURCE_REMOVE;
  }

  void answer_check(CheckJob& job, UpdateManifest manifest) {
    const std::string& current = app_->bundle().version;
    // A manifest with nothing for this platform is an error even when its version is not newer.
    auto release = release_for(manifest, update_target(), update_arch(), BUNDLE_KIND);
    if (!release)
      return job.reply.fail("the update manifest offers nothing for " + std::string(update_target()) + "-" +
                            std::string(update_arch()));
    // Not newer answers null, meaning no update, and stores nothing.
    if (!is_newer(manifest.version, current)) return job.reply.ok(nullptr);
    // rids only increase and are never reused, so each check that finds an update adds a fresh
    // entry.
    std::uint32_t rid = next_rid_++;
    nlohmann::json answer = {{"rid", rid},
                             {"version", manifest.version},
                             {"currentVersion", current},
                             {"date", manifest.pub_date},
                             {"body", manifest.notes}};
    // The manifest is moved only after the answer has copied its fields.
    found_[rid] = Found{std::move(manifest), std::move(*release), std::nullopt};
    job.reply.ok(answer);
  }

  // ---- download ----

  void download(CallContext& c, const nlohmann::json& args, Reply reply, bool install_after) {
    std::uint32_t rid = args.value("rid", 0u);
    auto it = found_.find(rid);
    if (it == found_.end()) return reply.fail("no such update");
    // Adopted by the job below; null means the release address does not parse.
    SoupMessage* msg = soup_message_new("GET", it->second.release.url.c_str());
    if (!msg) return reply.fail("the update's address is not valid");
    auto* job = new DownloadJob{this, std::move(reply), rid, args.value("channel", 0u), c.window_label, install_after,
                                GRef<SoupMessage>::adopt(msg), {}, {}};
    // No cancellable: the download ends by finishing, by an error or by the session's I/O timeout.
    soup_session_send_async(download_session_.get(), msg, G_PRIORITY_DEFAULT, nullptr, guarded<on_response>, job);
  }

  void event(DownloadJob& job, const char* name, nlohmann::json data) {
    // Events go to the window that started the download, on the channel it named.
    if (job.channel) app_->push_channel(job.window, job.channel, {{"event", name}, {"data", std::move(data)}});
  }

  // The job is gone afterwards, which is why every caller returns right after.
  static void fail(DownloadJob* job, const std::string& why) {
    job->reply.fail(why);
    delete job;
  }

  // No exception leaves a GLib callback: it ends the download instead.
  template <void (*Step)(GObject*, GAsyncResult*, DownloadJob*)>
  static void guarded(GObject* source, GAsyncResult* result, gpointer data) {
    auto* job = static_cast<DownloadJob*>(data);
    try {
      Step(source, result, job);
    } catch (const std::exception& e) {
      fail(job, e.what());
    } catch (...) {
      fail(job, "download failed");
    }
  }

  static void on_response(GObject* source, GAsyncResult* result, DownloadJob* job) {
    GErrorHolder err;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, err.out());
    // Read before the stream check so both failures can be told apart below.
    guint status = soup_message_get_status(job->message.get());
    if (!stream) return fail(job, std::string("download failed: ") + err.message());
    // Adopted before the status check so a failed status still frees the stream with the job.
    job->stream = GRef<GInputStream>::adopt(stream);
    if (!success(status)) return fail(job, "download failed with status " + std::to_string(status));
    SoupMessageHeaders* headers = soup_message_get_response_headers(job->message.get());
    nlohmann::json started = nlohmann::json::object();
    // contentLength appears only when the server declares one; chunked answers start with an empty
    // object.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
      started["contentLength"] = soup_message_headers_get_content_length(headers);
    job->updater->event(*job, "Started", started);
    // Each on_chunk schedules the next read until an empty chunk ends the stream.
    g_input_stream_read_bytes_async(stream, READ_CHUNK, G_PRIORITY_DEFAULT, nullptr, guarded<on_chunk>, job);
  }

  static void on_chunk(GObject* source, GAsyncResult* result, DownloadJob* job) {
    GErrorHolder err;
    GBytesRef chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, err.out()));
    if (!chunk) return fail(job, std::string("download failed: ") + err.message());
    gsize size = 0;
    auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
    // An empty chunk is end of stream.
    if (size == 0) return job->updater->finished(job);
    // Checked before appending: at 1 GiB minus 10 KiB, a 64 KiB chunk fails the download.
    if (job->data.size() + size > MAX_DOWNLOAD) return fail(job, "the download is too large");
    job->data.insert(job->data.end(), bytes, bytes + size);
    job->updater->event(*job, "Progress", {{"chunkLength", size}});
    g_input_stream_read_bytes_async(G_INPUT_STREAM(source), READ_CHUNK, G_PRIORITY_DEFAULT, nullptr, guarded<on_chunk>,
                                    job);
  }

  void finished(DownloadJob* job) {
    // Sent before verification, so the page sees Finished even when the signature fails.
    event(*job, "Finished", nlohmann::json::object());
    auto it = found_.find(job->rid);
    // The entry was erased by resources.close while downloading.
    if (it == found_.end()) return fail(job, "the update was released");
    // Nothing runs or lands on disk before the signature holds.
    Status verified = verify_minisign(job->data, it->second.release.signature, pubkey_, it->second.manifest.version);
    if (!verified) return fail(job, "the update's signature is not valid: " + verified.message());
    if (job->install_after) {
      // install answers the reply itself and on success the process exits.
      install(job->data, job->reply);
    } else {
      // The bytes move into the entry for a later updater.install; the job's buffer is empty
      // afterwards.
      it->second.verified = std::move(job->data);
      job->reply.ok(nullptr);
    }
    delete job;
  }

  // ---- install ----

  void install(const std::vector<std::uint8_t>& data, const Reply& reply) {
    std::string exe = running_executable();
    Status put = replace_executable(exe, data);
    if (!put) return reply.fail(put.message());
    // Restarts with the same arguments; argv[0] is replaced by the executable path so the new file
    // is what runs.
    std::vector<std::string> args = own_arguments();
    if (args.empty()) args.push_back(exe);
    args[0] = exe;
    std::vector<gchar*> argv;
    // argv points into args, which outlives the spawn call.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Called before the spawn; if the spawn then fails, the reply reports the
    // installed-but-not-restarted state and this process keeps running.
    app_->release_for_restart();
    GErrorHolder err;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, err.out()))
      return reply.fail(std::string("the update is installed but the program did not restart: ") + err.message());
    reply.ok(nullptr);
    // The new program has taken over; this one ends without the loop's clean-up.
    std::fflush(nullptr);
    // _exit skips atexit handlers and static destructors, hence the fflush before it.
    _exit(0);
  }

  AppImpl* app_ = nullptr;
  std::vector<std::string> endpoints_;
  std::string pubkey_;
  GRef<SoupSession> download_session_;
  // Offered updates keyed by rid, shared by check, download, install and resources.close.
  std::map<std::uint32_t, Found> found_;
  std::uint32_t next_rid_ = 1;
};

}  // namespace

ComponentPtr updater() { return ComponentPtr(new Updater()); }

}  // namespace tw::fw
