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

# The command word on the line, or nothing when none is typed yet.
_t6ctl_command() {
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --device | --timeout) ((i++)) ;;
      -*) ;;
      *) echo "${COMP_WORDS[i]}"; return ;;
    esac
  done
}

_t6ctl() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="info fields get set toggle save apply profiles mix charge play battery flash check-update update watch list help"
  local options="--device --timeout --trace --help --version --json --english --yes --force --follow"
  COMPREPLY=()
  case $prev in
    --device) mapfile -t COMPREPLY < <(compgen -W "$(ls /dev/hidraw* 2>/dev/null) unix:" -- "$cur"); return ;;
    --timeout) return ;;
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  local command
  command=$(_t6ctl_command)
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
