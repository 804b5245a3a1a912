// The program's two help texts as users must see them, byte for byte; shared
// by the command-line layer's tests and the end-to-end tests.
#pragma once

#include <string>

namespace quillmet::cli::testing {

inline const std::string kRootHelp =
    "Usage:\n"
    "  quillmet-vellumd [command]\n"
    "\n"
    "Available Commands:\n"
    "  completion  generate the autocompletion script for the specified shell\n"
    "  help        Help about any command\n"
    "  initdb      \n"
    "\n"
    "Flags:\n"
    "  -h, --help   help for quillmet-vellumd\n"
    "\n"
    "Use \"quillmet-vellumd [command] --help\" for more information about a command.\n";

inline const std::string kInitdbHelp =
    "Usage:\n"
    "  quillmet-vellumd initdb [options] TREEISH\n"
    "\n"
    "Flags:\n"
    "  -h, --help            help for initdb\n"
    "  -o, --output string   output database file\n";

}  // namespace quillmet::cli::testing
