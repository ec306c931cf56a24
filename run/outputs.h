// What a run writes, made from the request by the table in outputs.cpp:
// each output is the walk over the ROM with the writers the request asks
// for (the listing's columns, names, data lines, a source's dialect, the
// labels a written .sym takes), or the header report.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/output_writer.h"
#include "base/progress.h"
#include "base/run_status.h"
#include "run/run_request.h"
#include "symbols/symbol_table.h"
#include "walk/rom_windows.h"

namespace gbtrox {

// What every output reads from; all of it outlives the output.
struct OutputContext {
  const RunRequest& request;
  FileWindows& windows;
  const SymbolTable& names;
};

class Output {
 public:
  virtual ~Output() = default;

  // Before the listing is emptied: whatever the output must read or work
  // out first (the first read window, a trace, a source's label pass, the
  // cartridge header). What an analysis of the ROM found goes into report.
  virtual void Prepare(RunResult& report) = 0;

  // Writes the output; returns the offset reached: the ROM's length when
  // it is whole, less once *stop turned true (it ends in whole lines).
  virtual std::int64_t Write(OutputWriter& out, ProgressReceiver* progress,
                             const std::atomic<bool>* stop) = 0;

  // The text of a written .sym: the names, and the labels the output made
  // (after Write).
  virtual std::string SymText() const = 0;
};

// The output the request asks for.
std::unique_ptr<Output> MakeOutput(const OutputContext& context);

// Whether the request can be met for a ROM of this length; when not, the
// reason, for the front ends to check before they open anything.
const char* WhyOutputCannotBeMade(const RunRequest& request, std::int64_t rom_length);

// Throws the failure WhyOutputCannotBeMade gives, if any, naming the ROM.
void CheckOutputCanBeMade(const RunRequest& request, std::int64_t rom_length);

// The output as messages name it: the listing "x.txt", the source "x.s".
std::string OutputName(const RunRequest& request);

// Throws the failure of a run stopped before it wrote anything, once
// request.stop is true.
void ThrowIfStoppedBeforeStart(const RunRequest& request);

}  // namespace gbtrox
