// File prompts and file reports: the input and output prompts on a real directory
// (names, devices, duplicates through links, existing files), and the short reports
// about output files as the screen shows them.
#include "conkit/prompts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "conkit/filenames.h"
#include "conkit/grid.h"
#include "conkit/textfile.h"
#include "support/script.h"
#include "support/tempdir.h"

using namespace testing_kit;
using namespace conkit;

namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::string>;

// The question a directory listing asks for its mask; the not-found cases expect it only after a
// yes to DIRECTORY.
const std::string mask_line = "Enter a directory mask, e.g. *.* (Enter 0 to exit directory)";

// Each test gets a text-mode session, a fresh temporary directory that is also the working
// directory, empty file-name state, and a LETTER.TXT to find.
struct Prompts : ::testing::Test {
  Session s;
  TempDir tmp;
  // Declared after tmp, so it is built once the directory exists; relative names typed at the
  // prompts resolve inside it for the test's life.
  WorkingDirectory cwd{tmp.path()};
  FileNames names;
  // Accepted names are compared as here followed by the file name in small letters.
  Text here = tmp.dos_lower();  // c:\tmp\v...\ .

  void SetUp() override {
    s.text_mode();
    // The window's top is row 6, so the first prompt lands on row 6, which is where shown() starts
    // reading.
    s.con.set_window(1, 6, 80, 24);
    write_file(tmp / "LETTER.TXT", "letter");
  }
  // The rows from the window's first to the cursor's row.
  Rows shown() const { return s.rows(6, 5 + s.con.where_y()); }
};

// ---- ask_input_file ----

TEST_F(Prompts, InputNameBecomesAFullPathInSmallLetters) {
  // Each input form is paired with the prompt it prints; two of the forms put a blank before the
  // question mark.
  struct Case {
    const InputForm* form;
    std::string prompt;
  };
  const Case cases[] = {{&input_form, "INPUT FILE NAME? "},
                        {&input_form_swap, "INPUT FILE NAME ? "},
                        {&input_form_crop, "INPUT FILE NAME ? "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prompt);
    // Clearing puts each case's prompt back on the window's first row, so shown() sees only that
    // case.
    s.con.clear_window();
    s.keys("letter.txt", Ret);
    Accepted a = ask_input_file(s.con, *c.form, names, 0);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.name, here + "letter.txt");
    // The trailing empty row is the cursor's row after Return.
    EXPECT_EQ(shown(), (Rows{c.prompt + "letter.txt", ""}));
    // The recall keeps the name as typed, not the full path it resolved to.
    EXPECT_EQ(names.input_recall, "letter.txt");
    EXPECT_EQ(s.bells(), 0);
  }
}

TEST_F(Prompts, InputNamesReachTheirFilesThroughTheDosNames) {
  // This file differs from LETTER.TXT only in letter case, so the short name with ~1 must reach
  // this one and not the original.
  write_file(tmp / "Letter.txt", "variant");  // LETTER~1.TXT
  write_file(tmp / "long file name.text", "long");
  write_file(tmp / "smörgås.txt", "smorgas");
  fs::create_directories(tmp / "longdirname");
  write_file(tmp / "longdirname/inner.txt", "inner");
  // Dropping the first five characters leaves the temporary directory's own name, so the last two
  // cases can reach it through .. and through a full c: path.
  const std::string dir = tmp.path().substr(5);  // v...
  struct Case {
    std::string typed, accepted, content;
  };
  // Names typed in capitals are accepted in small letters, and short names with ~ reach files with
  // long or mixed-case host names. The accepted name keeps the typed form, while the paths with
  // .., . and c: collapse to the bare name under here.
  const Case cases[] = {
      {"letter.txt", "letter.txt", "letter"},
      {"LETTER.TXT", "letter.txt", "letter"},
      {"letter~1.txt", "letter~1.txt", "variant"},
      {"LONGFI~1.TEX", "longfi~1.tex", "long"},
      {"sm\x94rg\x86s.txt", "sm\x94rg\x86s.txt", "smorgas"},
      {"SM\x94RG\x86S.TXT", "sm\x94rg\x86s.txt", "smorgas"},
      {"longdi~1\\inner.txt", "longdi~1\\inner.txt", "inner"},
      {"longdirname\\inner.txt", "longdirname\\inner.txt", "inner"},
      {"..\\" + dir + "\\.\\letter.txt", "letter.txt", "letter"},
      {"c:\\tmp\\" + dir + "\\letter.txt", "letter.txt", "letter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("typed: " + c.typed);
    s.keys(c.typed, Ret);
    Accepted a = ask_input_file(s.con, input_form, names, 0);
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(a.name, here + c.accepted);
    // host_path maps the accepted DOS name back to a host path; reading that path proves the name
    // reached the file with the expected content.
    auto path = host_path(a.name);
    ASSERT_TRUE(path);
    EXPECT_EQ(read_file(*path), c.content);
  }
}

TEST_F(Prompts, RefusedInputNamesAskAgainWithTheMessageAndTheBell) {
  // The keys are a name with a blank, an empty name, Up to recall the refused name, a reserved
  // name, and then a good name; each refusal prints a message and asks again.
  s.keys("my file", Ret, Ret, Up, Ret, "Clock$", Ret, "letter.txt", Ret);
  Accepted a = ask_input_file(s.con, input_form, names, 0);
  EXPECT_TRUE(a.ok);
  // The refused blank is printed between CHARACTER and NOT ALLOWED, which is where the three
  // spaces come from.
  EXPECT_EQ(shown(), (Rows{"INPUT FILE NAME? my file", "CHARACTER   NOT ALLOWED IN FILENAME my file",
                           "INPUT FILE NAME?", "NO FILENAME",
                           // the last name typed, brought back by Up
                           "INPUT FILE NAME? my file", "CHARACTER   NOT ALLOWED IN FILENAME my file",
                           "INPUT FILE NAME? Clock$", "FILENAME Clock$ ILLEGAL",
                           "INPUT FILE NAME? letter.txt", ""}));
  // Four refusals ring four bells; the accepted name rings none.
  EXPECT_EQ(s.bells(), 4);
}

TEST_F(Prompts, DevicesAreRefusedForInput) {
  struct Case {
    const InputForm* form;
    std::string typed, refusal;
  };
  // Device names match in any letter case, and lpt4 is refused like the others.
  const Case cases[] = {
      {&input_form, "PRN", "FILE PRN NOT ACCEPTABLE FOR INPUT"},
      {&input_form, "con", "FILE con NOT ACCEPTABLE FOR INPUT"},
      {&input_form_swap, "Nul", "FILE Nul NOT ACCEPTABLE FOR INPUT"},
      {&input_form, "lpt4", "FILE lpt4 NOT ACCEPTABLE FOR INPUT"},
      {&input_form, "AUX", "FILE AUX NOT ACCEPTABLE FOR INPUT"},
      {&input_form_crop, "COM1", "FILE COM1 NOT ACCEPTEABLE FOR INPUT"},
      {&input_form, "CLOCK$", "FILENAME CLOCK$ ILLEGAL"},  // the name check comes first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    s.con.clear_window();
    // The session's bell count runs across the whole loop, so each case checks only the difference
    // from its own start.
    long bells = s.bells();
    s.keys(c.typed, Ret, "letter.txt", Ret);
    EXPECT_TRUE(ask_input_file(s.con, *c.form, names, 0).ok);
    // Row 7 is the line under the prompt, because the window starts at row 6 and was just cleared.
    EXPECT_EQ(s.row(7), c.refusal);
    EXPECT_EQ(s.bells() - bells, 1);
  }
}

// The recording session shows the order of bells and text: a device refusal rings before its
// message, a name refusal after it.
TEST(PromptsTranscript, BellBeforeADeviceRefusalAfterANameMessage) {
  TempDir tmp;
  WorkingDirectory cwd(tmp.path());
  write_file(tmp / "IN.TXT");
  Session s(true);
  s.text_mode();
  FileNames names;
  s.keys("PRN", Ret, "a b", Ret, "in.txt", Ret);
  EXPECT_TRUE(ask_input_file(s.con, input_form, names, 0).ok);
  // present() flushes the console, so platform.out holds everything written up to here.
  s.con.present();
  EXPECT_EQ(s.platform.out,
            "INPUT FILE NAME? PRN\n\aFILE PRN NOT ACCEPTABLE FOR INPUT\n"
            "INPUT FILE NAME? a b\nCHARACTER   NOT ALLOWED IN FILENAME a b\n\a"
            "INPUT FILE NAME? in.txt\n");
}

TEST_F(Prompts, InputNotFoundOffersTheDirectoryAndFails) {
  fs::create_directory(tmp / "sub");
  struct Case {
    std::string typed;
    std::vector<std::string> answers;  // to DIRECTORY, then to the listing
    Rows after;                        // the rows after the NOT FOUND line
  };
  // An empty answer or n skips the listing. With y, a 0 leaves the listing at once; a mask lists
  // the directory with the mask shown in capitals after the directory path.
  const Case cases[] = {
      {"missing.txt", {""}, {"DIRECTORY (N,y)?", ""}},
      {"sub", {"n"}, {"DIRECTORY (N,y)? n", ""}},  // a directory is not an input file
      {"missing.txt", {"y", "0"}, {"DIRECTORY (N,y)? y", mask_line, "? 0", ""}},
      {"MISSING.TXT", {"Y", "*.t", "0"},
       {"DIRECTORY (N,y)? Y", mask_line, "? *.t", "Directory using mask " + tmp.dos() + "*.T",
        "   0 files, 0 directories"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + " " + c.answers[0]);
    // The full-screen window leaves room for the listing, so rows are read from row 1.
    s.con.set_window(1, 1, 80, 25);
    s.con.clear_window();
    long bells = s.bells();
    s.keys(c.typed, Ret);
    for (const auto& a : c.answers) s.keys(a, Ret);
    Accepted a = ask_input_file(s.con, input_form, names, 0);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.name, "");
    // Every queued key was used; had the prompt asked again, the remaining keys would still be
    // waiting here.
    EXPECT_TRUE(s.platform.keys.empty());  // the prompt is not asked again
    // The NOT FOUND line shows the typed name in small letters after here.
    Text full = here + to_lower_ascii(c.typed);
    EXPECT_EQ(s.rows(1, 2), (Rows{"INPUT FILE NAME? " + c.typed, "FILE " + full + " NOT FOUND"}));
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      std::string row = s.row(3 + int(i));
      // The summary row is cut to the expected length, since it may carry more text after the
      // counts.
      if (c.after[i].starts_with("   0 files")) row = row.substr(0, c.after[i].size());
      EXPECT_EQ(row, c.after[i]) << "row " << 3 + i;
    }
    EXPECT_EQ(s.bells() - bells, 1);
    // The recall keeps the typed name even when no file was found.
    EXPECT_EQ(names.input_recall, c.typed);
  }
  // The last case typed *.t at the listing, and default_mask still holds it afterwards.
  EXPECT_EQ(names.default_mask, "*.t");  // the listing's mask stays the program's
}

// A command-line name is put into the editor once; Return takes it, and input_default is emptied
// afterwards.
TEST_F(Prompts, CommandLineInputNameIsOfferedOnce) {
  names.input_default = "missing.txt";
  s.keys(Ret, Ret);  // take the name; no directory
  EXPECT_FALSE(ask_input_file(s.con, input_form, names, 0).ok);
  EXPECT_EQ(s.row(6), "INPUT FILE NAME? missing.txt");
  EXPECT_EQ(names.input_default, "");

  // The next pass starts empty; Up brings the name back.
  write_file(tmp / "missing.txt", "now here");
  s.con.clear_window();
  // Return on the empty editor gives NO FILENAME; Up then recalls missing.txt from the first pass,
  // and that file now exists.
  s.keys(Ret, Up, Ret);
  Accepted a = ask_input_file(s.con, input_form, names, 0);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.name, here + "missing.txt");
  EXPECT_EQ(s.rows(6, 8), (Rows{"INPUT FILE NAME?", "NO FILENAME", "INPUT FILE NAME? missing.txt"}));
}

// Ctrl-C asks for confirmation and Esc cancels it; the prompt comes back empty, not with the
// command-line name, so the Return that follows gives NO FILENAME.
TEST_F(Prompts, CancelledAbortAsksAgainWithoutTheCommandLineName) {
  names.input_default = "letter.txt";
  s.keys(CtrlC, Esc, Ret, "letter.txt", Ret);
  EXPECT_TRUE(ask_input_file(s.con, input_form_swap, names, 0).ok);
  EXPECT_EQ(shown(), (Rows{"INPUT FILE NAME ? letter.txt", "You requested program abort",
                           "Press TAB to confirm, any other key to cancel", "INPUT FILE NAME ?",
                           "NO FILENAME", "INPUT FILE NAME ? letter.txt", ""}));

  // Tab confirms the abort, and the program's end is caught by run, which gives back exit code 0.
  s.keys(CtrlC, Tab);
  EXPECT_EQ(s.run([&] { ask_input_file(s.con, input_form, names, 0); }), 0);
  // The closing line with DATE: is written on a row found from the cursor's window position.
  EXPECT_NE(s.row(4 + s.con.where_y()).find("DATE: "), std::string::npos);
}

// With a given name, the crop form checks that name without opening the editor, so the queued keys
// are left unread.
TEST_F(Prompts, CropInputTakesAGivenNameWithoutTheEditor) {
  s.keys("zz");  // not read
  Accepted a = ask_input_file(s.con, input_form_crop, names, 0, "LETTER.TXT");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.name, here + "letter.txt");
  EXPECT_EQ(shown(), (Rows{"INPUT FILE NAME ? LETTER.TXT", ""}));
  // Both queued characters are still waiting.
  EXPECT_EQ(s.platform.keys.size(), 2u);
  EXPECT_EQ(names.input_recall, "LETTER.TXT");

  // A refused given name counts as typed: the editor follows, empty, and Up brings
  // the name back.
  s.platform.keys.clear();
  s.con.clear_window();
  // Up recalls the refused prn, which is refused again; the last name typed is accepted.
  s.keys(Up, Ret, "letter.txt", Ret);
  a = ask_input_file(s.con, input_form_crop, names, 0, "prn");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(shown(), (Rows{"INPUT FILE NAME ? prn", "FILE prn NOT ACCEPTEABLE FOR INPUT",
                           "INPUT FILE NAME ? prn", "FILE prn NOT ACCEPTEABLE FOR INPUT",
                           "INPUT FILE NAME ? letter.txt", ""}));
  // Two refusals of prn ring two bells.
  EXPECT_EQ(s.bells(), 2);
}

// ---- ask_output_file ----

struct OutputPrompt : Prompts {
  // The accepted input name handed to the output prompt, which may empty it; tests check it
  // afterwards.
  Text input;
  void SetUp() override {
    Prompts::SetUp();
    input = here + "letter.txt";
  }
  // given stands for a command-line output name; when it is empty the editor asks.
  Accepted ask(OutputForm form, std::string_view given = {}) {
    return ask_output_file(s.con, form, names, input, 0, given);
  }
};

// One form accepts only CON and PRN; the crop form also accepts NUL and LPT1. Names match in any
// letter case.
TEST_F(OutputPrompt, DevicesInTheTwoForms) {
  struct Case {
    OutputForm form;
    std::string typed;
    bool accepted;
  };
  const Case cases[] = {
      {OutputForm::swap, "CON", true},   {OutputForm::swap, "Prn", true},
      {OutputForm::swap, "con", true},   {OutputForm::swap, "NUL", false},
      {OutputForm::swap, "LPT1", false}, {OutputForm::swap, "aux", false},
      {OutputForm::crop, "NUL", true},   {OutputForm::crop, "LPT1", true},
      {OutputForm::crop, "con", true},   {OutputForm::crop, "Prn", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed + (c.form == OutputForm::crop ? " crop" : " swap"));
    s.con.clear_window();
    long bells = s.bells();
    s.keys(c.typed, Ret);
    Accepted a = ask(c.form);
    EXPECT_EQ(a.ok, c.accepted);
    // An accepted device name comes back exactly as typed, not in small letters and without here
    // in front.
    EXPECT_EQ(a.name, c.accepted ? c.typed : "");  // as typed
    Rows rows{"OUTPUT FILE NAME? " + c.typed};
    if (!c.accepted) rows.push_back("UNACCEPTABLE OUTPUT DEVICE " + c.typed);
    rows.push_back("");
    EXPECT_EQ(shown(), rows);  // no existence question
    EXPECT_EQ(s.bells() - bells, c.accepted ? 0 : 1);
    // The recall holds the typed device name even when it is refused.
    EXPECT_EQ(names.output_recall, c.typed);
    EXPECT_EQ(input, here + "letter.txt");
  }
}

TEST_F(OutputPrompt, NewFileAccepted) {
  struct Case {
    OutputForm form;
    std::string recall;  // what Up brings back at the next prompt
  };
  // After a new file, the swap form recalls the full path in small letters, while the crop form
  // recalls the name as typed.
  const Case cases[] = {{OutputForm::swap, here + "out.txt"}, {OutputForm::crop, "Out.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recall);
    s.con.clear_window();
    s.keys("Out.txt", Ret);
    Accepted a = ask(c.form);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.name, here + "out.txt");
    EXPECT_EQ(shown(), (Rows{"OUTPUT FILE NAME? Out.txt", ""}));
    EXPECT_EQ(names.output_recall, c.recall);
  }
}

// An output name that reaches the input file is refused, whether through another path, a symbolic
// link, a hard link, or a short directory name.
TEST_F(OutputPrompt, DuplicateNamesOfTheInputFile) {
  // The link's target is relative, so it resolves beside the link.
  fs::create_symlink("LETTER.TXT", tmp / "link.txt");
  fs::create_hard_link(tmp / "LETTER.TXT", tmp / "hard.txt");
  fs::create_directory(tmp / "longdirname");
  write_file(tmp / "longdirname/in.txt", "inner");
  const std::string dir = tmp.path().substr(5);
  struct Case {
    std::string input;  // as accepted
    std::string typed, shown;
    std::string file;   // the input's Linux name
  };
  const Case cases[] = {
      {"LETTER.TXT", "LETTER.TXT", "letter.txt", "LETTER.TXT"},
      {"LETTER.TXT", "..\\" + dir + "\\letter.txt", "letter.txt", "LETTER.TXT"},
      {"LETTER.TXT", "link.txt", "link.txt", "LETTER.TXT"},  // a symbolic link
      {"LETTER.TXT", "hard.txt", "hard.txt", "LETTER.TXT"},  // a hard link
      {"link.txt", "hard.txt", "hard.txt", "LETTER.TXT"},
      // one file by its short directory name and by its own in another case
      {"longdi~1\\in.txt", "LongDirName\\in.txt", "longdirname\\in.txt", "longdirname/in.txt"},
  };
  for (const auto& c : cases) {
    for (OutputForm form : {OutputForm::swap, OutputForm::crop}) {
      SCOPED_TRACE(c.input + " / " + c.typed + (form == OutputForm::crop ? " crop" : " swap"));
      input = here + to_lower_ascii(c.input);
      // The input's content is recorded first, so the test can show the refused prompt left the
      // file untouched.
      const std::string before = read_file(tmp / c.file);
      s.con.clear_window();
      long bells = s.bells();
      s.keys(c.typed, Ret);
      Accepted a = ask(form);
      EXPECT_FALSE(a.ok);
      EXPECT_EQ(a.name, "");
      EXPECT_EQ(shown(), (Rows{"OUTPUT FILE NAME? " + c.typed, "DUPLICATE NAME " + here + c.shown, ""}));
      EXPECT_EQ(s.bells() - bells, 1);
      // The recall holds the full resolved name in its shown form, not the name as typed.
      EXPECT_EQ(names.output_recall, here + c.shown);
      // On a duplicate, only the crop form empties the input name.
      EXPECT_EQ(input, form == OutputForm::crop ? "" : here + to_lower_ascii(c.input));
      EXPECT_EQ(read_file(tmp / c.file), before);
    }
  }
}

TEST_F(OutputPrompt, DifferentFilesAreNoDuplicates) {
  // LETTER.TXT and its case twin Letter.txt (LETTER~1.TXT) are two files.
  write_file(tmp / "Letter.txt", "twin");
  // The input is the case twin, so letter.txt names a different file; the prompt reaches ALREADY
  // EXISTS, and the answer n refuses it.
  input = here + "letter~1.txt";
  s.keys("letter.txt", Ret, "n", Ret);
  EXPECT_FALSE(ask(OutputForm::swap).ok);
  EXPECT_EQ(s.row(7), "FILE " + here + "letter.txt ALREADY EXISTS");
}

TEST_F(OutputPrompt, ExistingFileAsksOverwrite) {
  write_file(tmp / "OLD.TXT", "old");
  struct Case {
    OutputForm form;
    std::string answer;
    bool ok;
  };
  // An empty answer or n refuses and y accepts, in either letter case; none of these answers rings
  // a bell.
  const Case cases[] = {
      {OutputForm::swap, "", false}, {OutputForm::swap, "y", true},
      {OutputForm::crop, "n", false}, {OutputForm::crop, "Y", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE((c.form == OutputForm::crop ? "crop " : "swap ") + c.answer);
    input = here + "letter.txt";
    // The recall is cleared so that each case sees only the value it sets.
    names.output_recall.clear();
    s.con.clear_window();
    s.keys("old.txt", Ret, c.answer, Ret);
    Accepted a = ask(c.form);
    EXPECT_EQ(a.ok, c.ok);
    EXPECT_EQ(a.name, c.ok ? here + "old.txt" : "");
    EXPECT_EQ(shown(), (Rows{"OUTPUT FILE NAME? old.txt", "FILE " + here + "old.txt ALREADY EXISTS",
                             c.answer.empty() ? "OVERWRITE (N,y)?" : "OVERWRITE (N,y)? " + c.answer,
                             ""}));
    EXPECT_EQ(s.bells(), 0);
    EXPECT_EQ(names.output_recall, here + "old.txt");
    // Only the crop form empties the input, and only on a refusal.
    bool emptied = c.form == OutputForm::crop && !c.ok;
    EXPECT_EQ(input, emptied ? "" : here + "letter.txt");
    EXPECT_EQ(read_file(tmp / "OLD.TXT"), "old");  // the prompt writes nothing
  }
}

TEST_F(OutputPrompt, RefusedNamesAskAgainAndBecomeTheRecall) {
  for (OutputForm form : {OutputForm::swap, OutputForm::crop}) {
    SCOPED_TRACE(form == OutputForm::crop ? "crop" : "swap");
    s.con.clear_window();
    // The recall is set to another name, so Up has to bring back the refused a;b instead.
    names.output_recall = "earlier";
    long bells = s.bells();
    s.keys("a;b", Ret, Ret, Up, Ret, "new.txt", Ret);
    Accepted a = ask(form);
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(shown(), (Rows{"OUTPUT FILE NAME? a;b", "CHARACTER ; NOT ALLOWED IN FILENAME a;b",
                             "OUTPUT FILE NAME?", "NO FILENAME", "OUTPUT FILE NAME? a;b",
                             "CHARACTER ; NOT ALLOWED IN FILENAME a;b", "OUTPUT FILE NAME? new.txt",
                             ""}));
    // The bells come from a;b, the empty name, and a;b again.
    EXPECT_EQ(s.bells() - bells, 3);
  }
}

TEST_F(OutputPrompt, CommandLineNames) {
  // VORNSWAP offers its name once in the editor.
  names.output_default = "out.txt";
  s.keys(Ret);
  EXPECT_EQ(ask(OutputForm::swap).name, here + "out.txt");
  EXPECT_EQ(names.output_default, "");
  EXPECT_EQ(s.row(6), "OUTPUT FILE NAME? out.txt");

  // VORNCROP takes it as given, without the editor.
  s.con.clear_window();
  s.keys("zz");
  // NUL is taken as given and the editor never reads keys, so both queued characters remain.
  EXPECT_EQ(ask(OutputForm::crop, "NUL").name, "NUL");
  EXPECT_EQ(shown(), (Rows{"OUTPUT FILE NAME? NUL", ""}));
  EXPECT_EQ(s.platform.keys.size(), 2u);
}

// ---- Reports ----

TEST(PromptReports, ReadyReportForms) {
  struct Case {
    ReadyForm form;
    bool highlight;
    std::int64_t count;
    Rows rows;              // as shown, trailing blanks trimmed
    std::size_t written[2]; // characters written on each row, trailing blanks included
    bool marked;            // written in the highlight pair
  };
  // The first line is 23 characters long. A total above 32 bits prints in full. The characters and
  // rows forms write the first line with one trailing blank (24 characters); the cutfile form
  // writes none and is highlighted. The leaf form indents by a blank, adds (+1), and is
  // highlighted only on request.
  const Case cases[] = {
      {ReadyForm::characters, false, 5000000000,
       {"FILE c:\\w\\out.txt READY", "CONTAINS 5000000000 CHARACTERS"}, {24, 30}, false},
      {ReadyForm::rows, false, 0, {"FILE c:\\w\\out.txt READY", "CONTAINS 0 ROWS"}, {24, 15}, false},
      {ReadyForm::cutfile, false, 60,
       {"FILE c:\\w\\out.txt READY", "CONTAINS 60 ROWS"}, {23, 16}, true},
      {ReadyForm::leaf, false, 7,
       {" FILE c:\\w\\out.txt READY", " CONTAINS 7 (+1) ROWS"}, {25, 22}, false},
      {ReadyForm::leaf, true, 7,
       {" FILE c:\\w\\out.txt READY", " CONTAINS 7 (+1) ROWS"}, {25, 22}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows[1] + (c.highlight ? " highlighted" : ""));
    Session s;
    s.text_mode();
    s.con.set_window(1, 6, 80, 24);
    s.con.clear_window();
    report_file_ready(s.con, "c:\\w\\out.txt", c.count, c.form, c.highlight);
    EXPECT_EQ(s.rows(6, 8), (Rows{c.rows[0], c.rows[1], ""}));
    const auto& grid = s.con.screen().grid();
    // Grid coordinates start at 0, so window rows 6 and 7 are grid rows 5 and 6.
    for (int r = 0; r < 2; ++r) {
      for (int x = 0; x < int(c.written[r]); ++x)
        EXPECT_EQ(grid.at(x, 5 + r).attr, c.marked ? make_attr(0, 2) : make_attr(14, 0))
            << "row " << r + 1 << " column " << x + 1;
      // The rest of the row is not marked.
      EXPECT_EQ(grid.at(int(c.written[r]), 5 + r).attr, make_attr(14, 0)) << "row " << r + 1;
    }
    // After the report, the console's current attribute is back to yellow on black.
    EXPECT_EQ(s.con.screen().attr(), make_attr(14, 0));
    EXPECT_EQ(s.bells(), 0);
  }
  // The first two forms end their first line with a blank.
  Session t(true);
  t.text_mode();
  report_file_ready(t.con, "x", 1, ReadyForm::characters);
  report_file_ready(t.con, "x", 1, ReadyForm::leaf);
  t.con.present();
  EXPECT_EQ(t.platform.out, "FILE x READY \nCONTAINS 1 CHARACTERS\n FILE x READY \n CONTAINS 1 (+1) ROWS \n");
}

TEST_F(Prompts, OpenOutputFileCreatesOrReportsWhy) {
  fs::create_directory(tmp / "adir");
  struct Case {
    std::string name;
    Rows rows;  // empty: created
  };
  const Case cases[] = {
      {here + "new.txt", {}},
      {"NUL", {}},
      {here + "adir", {"FILE ACCESS TO " + here + "adir DENIED", "FILE IS READ-ONLY OR DISK IS FULL"}},
      {here + "nodir\\out.txt",
       {"FILE ACCESS TO " + here + "nodir\\out.txt DENIED", "RUN-TIME ERROR NUMBER 3"}},
      {here + "letter.txt\\out.txt",
       {"FILE ACCESS TO " + here + "letter.txt\\out.txt DENIED", "RUN-TIME ERROR NUMBER 3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.con.clear_window();
    TextWriter file;
    // open_output_file returns true when it failed; on success the file is open and nothing is
    // shown.
    bool failed = open_output_file(s.con, file, c.name);
    EXPECT_EQ(failed, !c.rows.empty());
    EXPECT_EQ(file.is_open(), c.rows.empty());
    if (c.rows.empty()) {
      EXPECT_EQ(shown(), Rows{""});
      continue;
    }
    EXPECT_EQ(s.row(6), c.rows[0]);
    // A run-time error line has text before the number, so only its ending is compared.
    EXPECT_TRUE(s.row(7).ends_with(c.rows[1])) << s.row(7);
    if (c.rows[1].starts_with("RUN-TIME"))
      EXPECT_GT(s.row(7).size(), c.rows[1].size());  // after the library's name
    else
      EXPECT_EQ(s.row(7), c.rows[1]);
    // The cursor rests on the window row after the two report lines.
    EXPECT_EQ(s.con.where_y(), 3);
    EXPECT_EQ(s.bells(), 0);
  }
  EXPECT_TRUE(fs::exists(tmp / "new.txt"));
  // A failed create is reported, not raised as a run-time error.
  TextWriter file;
  EXPECT_EQ(s.run([&] { open_output_file(s.con, file, here + "nodir\\x"); }), 0);
}

TEST_F(Prompts, OpenOutputFileRefusesTheOpenInput) {
  // The output's name passed the prompt's DUPLICATE NAME check; by the time it is
  // created it has become the input (here a hard link, which no name check sees).
  InputFile input;
  // A result of 0 means the input file is open.
  ASSERT_EQ(input.open(tmp / "LETTER.TXT"), 0);
  // The hard link is made after the input was opened, so only a comparison with the open file can
  // catch it.
  fs::create_hard_link(tmp / "LETTER.TXT", tmp / "COPY.TXT");
  TextWriter file;
  // Passing the open input lets the open refuse an output that is the same file.
  EXPECT_TRUE(open_output_file(s.con, file, here + "copy.txt", &input));
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(shown(), (Rows{"DUPLICATE NAME " + here + "copy.txt", ""}));
  EXPECT_EQ(s.bells(), 1);
  EXPECT_EQ(read_file(tmp / "LETTER.TXT"), "letter");

  // Another file of the same content is no duplicate.
  s.con.clear_window();
  write_file(tmp / "OTHER.TXT", "letter");
  EXPECT_FALSE(open_output_file(s.con, file, here + "other.txt", &input));
  // Opening OTHER.TXT empties it: the open creates or truncates and does not append.
  EXPECT_EQ(read_file(tmp / "OTHER.TXT"), "");
}

TEST_F(Prompts, OpenOutputFileReadOnlyAsAnOrdinaryUser) {
  ::chmod(tmp.path().c_str(), 0755);
  write_file(tmp / "RO.TXT", "keep");
  ::chmod((tmp / "RO.TXT").c_str(), 0444);
  const Text name = here + "ro.txt";
  // The lambda runs as another user and returns a text of its outcome. An empty result means it
  // could not run that way, and the test is then skipped.
  auto rows = as_ordinary_user([&] {
    Session t;
    t.text_mode();
    TextWriter file;
    bool failed = open_output_file(t.con, file, name);
    // The session lives inside the other user's run, so its outcome and first three rows come back
    // joined in one string.
    return std::string(failed ? "failed\n" : "opened\n") + t.row(1) + "\n" + t.row(2) + "\n" +
           t.row(3);
  });
  if (!rows) GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_EQ(*rows, "failed\nFILE ACCESS TO " + name + " DENIED\nFILE IS READ-ONLY OR DISK IS FULL\n");
  EXPECT_EQ(read_file(tmp / "RO.TXT"), "keep");
}

TEST(PromptReports, AccessDeniedWithAndWithoutTheLeafLine) {
  for (bool leaf : {false, true}) {
    SCOPED_TRACE(leaf ? "VORNLEAF" : "others");
    Session s(true);
    s.text_mode();
    // With leaf set, a second line is added under the access message.
    report_access_denied(s.con, "c:\\w\\temp.001", leaf);
    EXPECT_EQ(s.row(1), "ACCESS TO c:\\w\\temp.001 DENIED BY MS-DOS");
    EXPECT_EQ(s.row(2), leaf ? "THE FILE OR THE DISK IS PROBABLY PROTECTED" : "");
    // One bell in either form.
    EXPECT_EQ(s.bells(), 1);
    // The bell follows the lines.
    s.con.present();
    EXPECT_EQ(s.platform.out, std::string("ACCESS TO c:\\w\\temp.001 DENIED BY MS-DOS\n") +
                                  (leaf ? "THE FILE OR THE DISK IS PROBABLY PROTECTED\n" : "") +
                                  "\a");
  }
}

TEST(PromptReports, CloseFailureEndsTheProgram) {
  Session s;
  s.text_mode();
  bool after = false;
  // The report ends the program, so the line setting after never runs and run returns the exit
  // code.
  int code = s.run([&] {
    report_close_failure(s.con, "c:\\w\\out.txt");
    after = true;
  });
  EXPECT_EQ(code, 1);  // a failure, whatever the program's own exit code
  EXPECT_FALSE(after);
  EXPECT_EQ(s.rows(1, 3), (Rows{"FAILED TO CLOSE c:\\w\\out.txt PROPERLY",
                                "DISK FULL(?), FILE MAY BE TRUNCATED", ""}));
  // The close failure prints its two lines without a bell.
  EXPECT_EQ(s.bells(), 0);
}

}  // namespace
