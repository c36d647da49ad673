# bash completion for t6ctl. Field names and aliases come from "t6ctl fields", so that they are
# never out of step with the program.

_t6ctl_fields() {
  "$1" fields 2>/dev/null | awk 'NR > 1 { print $1; print $2 }'
}

# The switches alone, for toggle.
_t6ctl_switches() {
  "$1" fields 2>/dev/null | awk -F '  +' 'NR > 1 && $4 == "0..1" { print $1; print $2 }'
}

# The names a field's values go by (the VALUES column), for FIELD=.
_t6ctl_values() {
  "$1" fields 2>/dev/null | awk -F '  +' -v field="$2" \
    'NR > 1 && ($1 == field || $2 == field) && $8 !~ /\.\./ { n = split($8, names, ", "); for (i = 1; i <= n; i++) print names[i] }'
}

# The command word on the line, or nothing when none is typed yet. bash splits "unix:PATH" at
# the colon, into three words.
_t6ctl_command() {
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --device) ((i++)); [[ ${COMP_WORDS[i + 1]} == : ]] && ((i += 2)) ;;
      --timeout) ((i++)) ;;
      -*) ;;
      *) echo "${COMP_WORDS[i]}"; return ;;
    esac
  done
}

# The options a command takes besides those every command takes; all of them before a command.
_t6ctl_options() {
  local global="--device --timeout --trace --help --version"
  case $1 in
    "") echo "$global --json --english --yes --force --follow" ;;
    info | fields | profiles | battery | check-update | list) echo "$global --json" ;;
    get) echo "$global --json --english" ;;
    save) echo "$global --english" ;;
    flash | update) echo "$global --yes --force" ;;
    watch) echo "$global --json --follow" ;;
    *) echo "$global" ;;
  esac
}

# A card's address after --device: the hidraw nodes, or unix: and the path of a virtual card's
# socket after it; $1 is the word before the one completed.
_t6ctl_address() {
  if [[ $1 == : ]]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  elif [[ $cur == unix:* ]]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "${cur#unix:}" | sed 's/^/unix:/')
  else
    mapfile -t COMPREPLY < <(compgen -W "$(ls /dev/hidraw* 2>/dev/null) unix:" -- "$cur")
  fi
}

_t6ctl() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="info fields get set toggle save apply profiles mix charge play battery flash check-update update watch list help"
  COMPREPLY=()
  case $prev in
    --device) _t6ctl_address "$prev"; return ;;
    --timeout) return ;;
  esac
  # "--device unix:PATH", split by bash: the path follows "unix" and a lone ":".
  if ((COMP_CWORD >= 3)) && [[ ${COMP_WORDS[COMP_CWORD - 3]} == --device && ${COMP_WORDS[COMP_CWORD - 2]} == unix ]] &&
    [[ $prev == : ]]; then
    _t6ctl_address "$prev"
    return
  fi
  local command
  command=$(_t6ctl_command)
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_t6ctl_options "$command")" -- "$cur")
    return
  fi
  case $command in
    "" | help) mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur") ;;
    get) mapfile -t COMPREPLY < <(compgen -W "$(_t6ctl_fields "${COMP_WORDS[0]}")" -- "$cur") ;;
    set)
      # bash splits FIELD=VALUE at the "=": the value follows the field and a lone "=".
      if [[ $cur == = ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_t6ctl_values "${COMP_WORDS[0]}" "$prev")" -- "")
        return
      fi
      if [[ $prev == = ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_t6ctl_values "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD - 2]}")" -- "$cur")
        return
      fi
      compopt -o nospace 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -S = -W "$(_t6ctl_fields "${COMP_WORDS[0]}")" -- "$cur")
      ;;
    toggle) mapfile -t COMPREPLY < <(compgen -W "$(_t6ctl_switches "${COMP_WORDS[0]}")" -- "$cur") ;;
    list) mapfile -t COMPREPLY < <(compgen -W "$(ls /dev/hidraw* 2>/dev/null) unix:" -- "$cur") ;;
    mix | charge) mapfile -t COMPREPLY < <(compgen -W "on off" -- "$cur") ;;
    flash) mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    apply | save)
      # The profiles saved by NAME, and files.
      mapfile -t COMPREPLY < <(compgen -W "$("${COMP_WORDS[0]}" profiles 2>/dev/null)" -- "$cur"; compgen -f -- "$cur")
      ;;
  esac
}

complete -F _t6ctl t6ctl
