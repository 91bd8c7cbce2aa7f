// A line-driven probe of the date and decimal values for the comparison
// scripts: it reads one request per line on stdin and writes one answer
// line. Regional settings are the US defaults with the given pictures; the
// symbols of decimal requests are "," and "." (German style).
//
//   values_probe calendar            jd            -> year bc month day weekday week
//   values_probe display SHORT TIME  secs kind     -> the display text
//   values_probe decimal             R|C|E<e> text -> converted text, or "!"
//   values_probe fromstring          text          -> seconds since 1970, or "!"
#include <unicode/uloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "qx/cmn/cgndatetime.h"
#include "qx/cmn/cgndecimal.h"
#include "qx/cmn/lclocale.h"
#include "temp_registry.h"

int main(int argc, char **argv) {
  if (argc < 2) return 2;
  qxtest::TempRegistry registry;
  registry.Write("HKCU.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\International]\n");
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault("en_US", &status);
  std::string mode = argv[1];
  CLCGlobalLocale *locale = CLCGlobalLocale::Instance();
  if (mode == "fromstring") {
    locale->Customize("h:mm:ss tt", "M/d/yy", "dddd, MMMM dd, yyyy", 0, "3;0", 1, 1, ".", "-", ",", "");
  } else if (mode == "display" && argc == 4) {
    locale->Customize(argv[3], argv[2], argv[2], 0, "3;0", 1, 1, ".", "-", ",", "");
  } else if (mode == "decimal") {
    locale->Customize("", "", "", 0, "3;0", 1, 1, ",", "-", ".", "");
  }
  std::string line;
  std::ios::sync_with_stdio(false);
  while (std::getline(std::cin, line)) {
    if (mode == "calendar") {
      CGNDate d(std::atoi(line.c_str()));
      std::cout << d.GetYear() << ' ' << int(d.GetYearBC()) << ' ' << d.GetMonth() << ' ' << d.GetDay() << ' '
                << d.GetWeekday() << ' ' << CGNDate::GetWeekNumber(std::atoi(line.c_str())) << '\n';
    } else if (mode == "display") {
      long secs = 0, kind = 0;
      std::sscanf(line.c_str(), "%ld %ld", &secs, &kind);
      CGNDateTime v(secs);
      v.FormatForDisplay(kind);
      CGNString out;
      v.GetDisplayBuffer(out);
      std::cout << static_cast<const char *>(out) << '\n';
    } else if (mode == "decimal") {
      size_t blank = line.find(' ');
      std::string op = line.substr(0, blank), text = blank == std::string::npos ? "" : line.substr(blank + 1);
      CGNDecimal d{CGNString(text.c_str())};
      unsigned char ok = op == "C" ? d.ConvertToCLocale(1) : d.ConvertToRegionalLocale(op == "R" ? 1 : 0);
      if (op[0] == 'E') d.ApplyExponent(std::atoi(op.c_str() + 1));
      CGNString out;
      d.GetDisplayBuffer(out);
      std::cout << (ok ? static_cast<const char *>(out) : "!") << '\n';
    } else if (mode == "fromstring") {
      CGNDateTime v;
      if (v.FromString(CGNString(line.c_str())))
        std::cout << v.GetSecsFrom70() << '\n';
      else
        std::cout << "!\n";
    } else {
      return 2;
    }
  }
  CLCGlobalLocale::Free();
  return 0;
}
