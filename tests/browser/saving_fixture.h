// A run with a line list on the browser's window, for driving the save commands
// directly, and the output file "tags.txt" in the test's directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "screen/primitives.h"
#include "support/run_fixture.h"

namespace kestro {

using Strings = std::vector<std::string>;

class SavingTest : public test::RunTest {
 protected:
  void SetUp() override { Fresh(); }

  // A new run and an empty directory, for the next case of a table.
  void Fresh() {
    run = std::make_unique<kestro::Run>(machine);
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) std::filesystem::remove_all(e.path());
    run->output.outputFiles.push_back(NewOutputFileEntry("tags.txt"));
    run->output.SelectIndex(0);
    run->settings.screenSaverTicks = 0;
    test::WriteFile(TagsPath(), "");
    machine.fullScreen = true;
    machine.Files().inject = nullptr;
  }

  std::filesystem::path TagsPath() const { return dir.path() / "tags.txt"; }

  void List(const Strings& tags, const Strings& origins) {
    LineList& list = run->lines.lineList;
    for (const auto& t : tags) list.Append(t, LineKind::Tagline);
    list.Append("", LineKind::Separator);
    for (const auto& o : origins) list.Append(o, LineKind::Origin);
  }

  // The window as the browser starts it, with the bar on window row `barRow`.
  void Show(int barRow) {
    FillScreen(machine, 0x07, ' ');
    ShowWindow(*run, run->lines.lineList.head(), 1, barRow);
  }

  Strings Texts() const {
    Strings out;
    for (LineNode* n = run->lines.lineList.head(); n; n = n->next)
      out.push_back(n->kind == LineKind::Separator ? "--" : std::string(n->text()));
    return out;
  }

  // Nothing but the output file: no temporary file stayed behind.
  bool OnlyTagsFileLeft() const {
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename() != "tags.txt") return false;
    return true;
  }
};

}  // namespace kestro
