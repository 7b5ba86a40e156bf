#pragma once
// The scenario commands that act on what is at the far end of the PC's cables:
//   ups [COMn] mains on|off | runtime MINUTES | alarm HEXWORD | temperature C
//       | load PERCENT | volts-in V | volts-out V | battery TENTHS | cable on|off
//       | noise off|PERCENT | type 0|1 | d16 on|off | slow off|MILLISECONDS
//   modem [COMn] number NUMBER ups:type0|ups:type1|busy|no-dialtone|no-carrier|silent
//   printer LPTn on|off|paper-out
// Without COMn, `ups` means the first UPS attached (a modem's phone book counts
// after the direct cables) and `modem` the first modem.
#include <string>
#include <vector>

namespace pc {
class computer;
}

namespace pc::script {

// False with the reason when the command is wrong or names a device that is not there.
bool far_end_command(computer& pc, const std::string& verb, const std::vector<std::string>& args,
                     std::string& error);

}  // namespace pc::script
