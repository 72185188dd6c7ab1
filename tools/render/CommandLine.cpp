#include "CommandLine.h"

#include <getopt.h>

#include <vector>

namespace render {

namespace {

// getopt_long's value for the option at `index` of the table; above any character.
constexpr int first_option_value = 256;
constexpr int help_value = 'h';

}

Parsed parse_options(std::string_view program, std::span<Option const> options, std::span<std::string const> args,
    Operands operands, Arguments& parsed, std::ostream& err)
{
    // getopt_long wants a C argument vector it may reorder, and NUL-terminated names.
    std::vector<std::string> words { std::string(program) };
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> names;
    for (Option const& option : options)
        names.emplace_back(option.name);
    std::vector<::option> table;
    for (std::size_t i = 0; i < options.size(); ++i)
        table.push_back({ names[i].c_str(), options[i].value.empty() ? no_argument : required_argument, nullptr,
            first_option_value + int(i) });
    table.push_back({ "help", no_argument, nullptr, help_value });
    table.push_back({ nullptr, 0, nullptr, 0 });

    // "+" stops at the first operand; ":" tells a missing value from an unknown option.
    char const* short_options = operands == Operands::EndTheOptions ? "+:h" : ":h";
    auto refuse = [&]() -> std::ostream& { return err << program << ": "; };
    // Each parse starts afresh (0, not 1, makes glibc reset its state too) and reports
    // nothing itself.
    optind = 0;
    opterr = 0;
    int argc = int(argv.size()) - 1;
    bool help = false;
    while (true) {
        int got = getopt_long(argc, argv.data(), short_options, table.data(), nullptr);
        if (got == -1)
            break;
        if (got == help_value) {
            help = true;
        } else if (got >= first_option_value) {
            parsed.options.emplace_back(names[std::size_t(got - first_option_value)], optarg ? optarg : "");
        } else {
            // What was given: the option getopt matched, else the word it stopped at up to
            // any "=VALUE", else the unknown letter.
            std::string given = optind > 0 && optind <= argc ? argv[std::size_t(optind - 1)] : "";
            if (optopt >= first_option_value)
                given = "--" + names[std::size_t(optopt - first_option_value)];
            else if (given.starts_with("--"))
                given = optopt == help_value ? "--help" : given.substr(0, given.find('='));
            else if (optopt != 0)
                given = std::string("-") + char(optopt);
            if (got == ':')
                refuse() << given << " needs a value\n";
            else if (optopt != 0 && given.starts_with("--"))
                refuse() << given << " takes no value\n";
            else
                refuse() << "unknown argument \"" << given << "\"\n";
            return Parsed::Refused;
        }
    }
    for (int i = optind; i < argc; ++i)
        parsed.operands.emplace_back(argv[std::size_t(i)]);
    return help ? Parsed::Help : Parsed::Run;
}

}
