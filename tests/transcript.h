// The expected transcripts of tests/transcripts/ (see its README.md), which
// the DOS tests read too.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

// The bytes of tests/transcripts/`name`, exactly. A missing file gives a
// text no program writes, so the comparison fails and names the file (this
// runs before the tests too, for the tables).
inline std::string ReadTranscript(const std::string& name) {
  std::ifstream file(std::string(DOSMAINT_TRANSCRIPTS) + "/" + name, std::ios::binary);
  if (!file) return "<no transcript " + name + ">";
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// A transcript of UARTSET's lines as the screen shows them (ScreenTest's
// Transcript): each CR LF ends a row, an open last line is a row too, and
// the empty rows at the end are not there. For lines that fit the screen's
// width and hold no other CR or LF.
inline std::string ScreenLines(const std::string& text) {
  std::string rows;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    rows += text.substr(at, end - at) + '\n';
    at = end + 2;
  }
  while (rows.size() >= 2 && rows.ends_with("\n\n")) rows.pop_back();
  if (rows == "\n") rows.clear();
  return rows;
}

// ScreenLines of tests/transcripts/`name`.
inline std::string ScreenTranscript(const std::string& name) {
  return ScreenLines(ReadTranscript(name));
}
