#include "run_state.h"

#include "host.h"

RunState run_state;

void start_run() {
  run_state = RunState{};
  host->start();
}

void close_conversion_files() {
  ConversionFiles& files = run_state.files;
  TextFile* const text_files[] = {&files.settings_read, &files.settings_written, &files.old_phone_book};
  for (TextFile* file : text_files) {
    if (file->state != TextFile::State::closed) host->close(file->handle);
  }
  if (files.phone_book_121.is_open) host->close(files.phone_book_121.handle);
  files = ConversionFiles{};
}
