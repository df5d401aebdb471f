#include "put_back.h"

#include "run_state.h"

namespace {

Journal& journal() { return run_state.journal; }

Code create(const char* name, HostHandle* handle) {
  Code code = journal().system->create(name, handle);
  if (code == kSuccess) note_change(name, nullptr);
  return code;
}

Code rename(const char* old_name, const char* new_name) {
  Code code = journal().system->rename(old_name, new_name);
  if (code == kSuccess) note_change(new_name, old_name);
  return code;
}

void exit(int status) {
  host = journal().system;
  journal().stopped(static_cast<Code>(status));
}

}  // namespace

void start_journal(void (*stopped)(Code code)) {
  Journal& j = journal();
  j.system = host;
  j.stopped = stopped;
  j.host = *host;
  j.host.create = create;
  j.host.rename = rename;
  j.host.exit = exit;
  host = &j.host;
}

void stop_journal() { host = journal().system; }

void note_change(const char* name, const char* old_name) {
  Journal& j = journal();
  if (j.change_count < Journal::kMaxChanges) j.changes[j.change_count++] = {name, old_name};
}

Code put_back() {
  Journal& j = journal();
  close_conversion_files();
  for (; j.change_count > 0; --j.change_count) {
    const Change& change = j.changes[j.change_count - 1];
    Code code = change.old_name == nullptr ? host->remove(change.name) : host->rename(change.name, change.old_name);
    if (code != kSuccess) return code;
  }
  return kSuccess;
}
