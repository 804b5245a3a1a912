// The completion scripts. Each one asks the program for candidates (see
// completion.h) and hands them to its shell; the placeholders @PROGRAM@,
// @FUNCTION@ (a shell function name) and @REQUEST@ (the hidden command with
// its flags) are filled in by CompletionScript.

#include "cmd/quillmet-vellumd/cli/completion.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <string>
#include <utility>

namespace quillmet::cli {

namespace {

// The bash script rejoins the words that bash split at "=", asks the program for candidates and,
// on ":files", completes file names itself with compgen. A single candidate is inserted without
// its description. With several, each description is shown in parentheses after its value.
constexpr std::string_view kBashScript = R"script(# bash completion for @PROGRAM@
#
# Load it into the current shell (bash 4.3 or newer) with
#     source <(@PROGRAM@ completion bash)

@FUNCTION@() {
    local cur=${COMP_WORDS[COMP_CWORD]} directive i word line
    local -a request=() lines=()
    for ((i = 1; i <= COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        # Bash splits "--flag=value" at the "="; the program wants it whole.
        if ((${#request[@]})) && [[ ${request[-1]} == -* && ($word == = || ${request[-1]} == *=) ]]; then
            request[-1]+=$word
        else
            request+=("$word")
        fi
    done
    [[ $cur == = ]] && cur=
    COMPREPLY=()
    mapfile -t lines < <("${COMP_WORDS[0]}" @REQUEST@ -- "${request[@]}" 2>/dev/null)
    ((${#lines[@]})) || return 0
    directive=${lines[-1]}
    unset 'lines[-1]'
    if [[ $directive == :files ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
    fi
    if ((${#lines[@]} == 1)); then
        COMPREPLY=("${lines[0]%%$'\t'*}")
        return 0
    fi
    # Bash has no place for descriptions: show them after the values while
    # there is a choice to make.
    for line in "${lines[@]}"; do
        if [[ $line == *$'\t'* ]]; then
            COMPREPLY+=("${line%%$'\t'*}  (${line#*$'\t'})")
        else
            COMPREPLY+=("$line")
        fi
    done
}

complete -F @FUNCTION@ @PROGRAM@
)script";

// The zsh script unquotes words 2 to CURRENT and reads the reply line by line. Colons in values
// are escaped because _describe splits value from description at the first unescaped colon. On
// ":files" a "--flag=" prefix is set aside by compset so that _files completes only the value.
constexpr std::string_view kZshScript = R"script(#compdef @PROGRAM@
# zsh completion for @PROGRAM@
#
# Load it into the current shell, after compinit, with
#     source <(@PROGRAM@ completion zsh)
# or save it as "_@PROGRAM@" in a directory of $fpath.

@FUNCTION@() {
    local -a request lines items
    local line directive
    request=("${(@Q)words[2,CURRENT]}")
    lines=("${(@f)$("${(Q)words[1]}" @REQUEST@ -- "${request[@]}" 2>/dev/null)}")
    directive=${lines[-1]}
    lines[-1]=()
    if [[ $directive == :files ]]; then
        [[ $PREFIX == -* ]] && compset -P '*='
        _files
        return
    fi
    for line in "${lines[@]}"; do
        [[ -n $line ]] || continue
        if [[ $line == *$'\t'* ]]; then
            items+=("${${line%%$'\t'*}//:/\\:}:${line#*$'\t'}")
        else
            items+=("${line//:/\\:}")
        fi
    done
    (( ${#items} )) && _describe -t candidates candidates items
}

if [[ ${funcstack[1]-} == _@PROGRAM@ ]]; then
    @FUNCTION@ "$@"
else
    compdef @FUNCTION@ @PROGRAM@
fi
)script";

// The fish script gets the tokens before the cursor from commandline -opc and passes the current
// token, from -ct, as the last word. On ":files" it keeps any "-flag=" prefix and appends each
// completed path to it. Otherwise it prints the remaining lines, whose tab-separated descriptions
// fish shows.
constexpr std::string_view kFishScript = R"script(# fish completion for @PROGRAM@
#
# Load it into the current shell with
#     @PROGRAM@ completion fish | source
# or save it as ~/.config/fish/completions/@PROGRAM@.fish.

function @FUNCTION@
    set -l tokens (commandline -opc)
    set -l current (commandline -ct)
    set -l lines ($tokens[1] @REQUEST@ -- $tokens[2..-1] "$current" 2>/dev/null)
    if test (count $lines) -eq 0
        return
    end
    if test "$lines[-1]" = :files
        # The value of "--flag=value" is completed on its own, behind the flag.
        set -l flag (string match -r -- '^-[^=]*=' "$current")
        set -l value (string replace -r -- '^-[^=]*=' '' "$current")
        for path in (__fish_complete_path "$value")
            printf '%s%s\n' "$flag" "$path"
        end
        return
    end
    set -e lines[-1]
    printf '%s\n' $lines
end

complete -c @PROGRAM@ -f -a '(@FUNCTION@)'
)script";

// The PowerShell script rebuilds the words from the command elements that start before the cursor.
// On ":files", or on no output, it returns nothing, so PowerShell falls back to completing paths.
// A candidate without a description uses its value as the tooltip.
constexpr std::string_view kPowerShellScript = R"script(# powershell completion for @PROGRAM@
#
# Load it into the current session with
#     @PROGRAM@ completion powershell | Out-String | Invoke-Expression
# or add that line to your profile ($PROFILE).

Register-ArgumentCompleter -Native -CommandName '@PROGRAM@' -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    $elements = @($commandAst.CommandElements | Where-Object { $_.Extent.StartOffset -lt $cursorPosition })
    $words = @($elements | Select-Object -Skip 1 | ForEach-Object { $_.Extent.Text })
    # The word under the cursor counts up to the cursor; after a blank a new,
    # empty word begins.
    if ($wordToComplete -eq '') {
        $words += ''
    } elseif ($words.Count -gt 0) {
        $words[-1] = $wordToComplete
    }
    # Before 7.3 PowerShell drops empty arguments of native programs.
    if ($PSVersionTable.PSVersion -lt [version]'7.3') {
        $words = @($words | ForEach-Object { if ($_ -eq '') { '""' } else { $_ } })
    }
    $program = $elements[0].Extent.Text
    # A bare -- would be taken by PowerShell itself.
    $lines = @(& $program @REQUEST@ '--' @words 2>$null)
    if ($lines.Count -eq 0 -or $lines[-1] -eq ':files') {
        # Nothing returned: PowerShell completes paths.
        return
    }
    $lines | Select-Object -SkipLast 1 | ForEach-Object {
        $value, $description = $_ -split "`t", 2
        if (-not $description) { $description = $value }
        [System.Management.Automation.CompletionResult]::new($value, $value, 'ParameterValue', $description)
    }
}
)script";

// `program` with every character that a shell function name cannot hold
// replaced by "_", after a leading "_".
std::string FunctionName(std::string_view program) {
  // For example, "quillmet-vellumd" becomes "_quillmet_vellumd". The cast to unsigned char keeps
  // isalnum defined for bytes above 127.
  std::string name = "_";
  for (char c : program) name.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return name;
}

// This is a single pass over the template. At each '@' the fills are tried in order and the first
// that matches is replaced. An '@' that starts no placeholder, such as in zsh's "(@Q)" or
// PowerShell's "@(" and "@words", is copied as it stands. Text inserted by a fill is never
// rescanned, even if the program name holds an '@'.
std::string Substitute(std::string_view text,
                       const std::array<std::pair<std::string_view, std::string>, 3>& fills) {
  std::string out;
  while (!text.empty()) {
    const std::size_t at = text.find('@');
    // When no '@' is left, at is npos, so substr copies the rest of the text before the break.
    out.append(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at);
    auto fill = std::ranges::find_if(fills, [&](const auto& f) { return text.starts_with(f.first); });
    if (fill == fills.end()) {
      out.push_back('@');
      text.remove_prefix(1);
    } else {
      out.append(fill->second);
      text.remove_prefix(fill->first.size());
    }
  }
  return out;
}

std::string_view Template(Shell shell) {
  switch (shell) {
    case Shell::kBash: return kBashScript;
    case Shell::kZsh: return kZshScript;
    case Shell::kFish: return kFishScript;
    case Shell::kPowerShell: return kPowerShellScript;
  }
  // This is reached only for a value outside the four enumerators, and it gives an empty script.
  return {};
}

}  // namespace

std::string CompletionScript(Shell shell, std::string_view program, bool descriptions) {
  // For example, this gives "__candidates --no-descriptions". It is spliced unquoted into each
  // script, where the shell splits it into separate words.
  std::string request(kCandidatesCommand);
  if (!descriptions) request.append(" --no-descriptions");
  return Substitute(Template(shell), {{{"@PROGRAM@", std::string(program)},
                                       {"@FUNCTION@", FunctionName(program)},
                                       {"@REQUEST@", std::move(request)}}});
}

}  // namespace quillmet::cli
