# fish completion for t6ctl. Field names and aliases come from "t6ctl fields", so that they are
# never out of step with the program.

set -l commands info fields get set toggle save apply profiles mix charge play battery flash check-update update watch list help

function __t6ctl_fields
    t6ctl fields 2>/dev/null | awk 'NR > 1 { print $1; print $2 }'
end

function __t6ctl_switches
    t6ctl fields 2>/dev/null | awk -F '  +' 'NR > 1 && $4 == "0..1" { print $1; print $2 }'
end

# FIELD=NAME for every name a field's values go by (the VALUES column).
function __t6ctl_assignments
    t6ctl fields 2>/dev/null | awk -F '  +' 'NR > 1 && $8 !~ /\.\./ && $8 != "" { n = split($8, v, ", "); for (i = 1; i <= n; i++) { print $1 "=" v[i]; print $2 "=" v[i] } }'
end

complete -c t6ctl -f
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a info -d 'the card identity'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a fields -d 'every setting with its alias, range and meaning'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a get -d 'the card settings'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a set -d 'changes settings'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a save -d 'writes the settings to a profile'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a apply -d 'puts a profile on the card'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a profiles -d 'the profiles saved by name'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a mix -d 'stereo mix on or off'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a charge -d 'charging on or off'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a play -d 'plays a host effect'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a battery -d 'the battery voltage'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a flash -d 'writes a firmware image'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a check-update -d 'asks for newer firmware'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a update -d 'checks, downloads and writes newer firmware'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a watch -d 'follows the card'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a list -d 'every card found and who holds it'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a toggle -d 'turns switches over'
complete -c t6ctl -n "not __fish_seen_subcommand_from $commands" -a help -d 'help of a command'

# A card's address: the hidraw nodes, or unix: and the path of a virtual card's socket.
function __t6ctl_addresses
    set -l token (commandline -ct | string replace -r '^--device=' '')
    if string match -q 'unix:*' -- $token
        __fish_complete_path (string replace -r '^unix:' '' -- $token) | string replace -r '^' unix:
        return
    end
    __fish_complete_path /dev/hidraw
    echo unix:
end

# Before a command every option; after it, only those the command takes.
function __t6ctl_takes
    not __fish_seen_subcommand_from $argv[2..] $__t6ctl_commands; or __fish_seen_subcommand_from $argv[2..]
end
set -g __t6ctl_commands $commands

complete -c t6ctl -l device -x -a '(__t6ctl_addresses)' -d 'card address'
complete -c t6ctl -l timeout -x -d 'seconds without progress'
complete -c t6ctl -l trace -d 'protocol trace on standard error'
complete -c t6ctl -s h -l help -d help
complete -c t6ctl -l version -d version
complete -c t6ctl -n '__t6ctl_takes json info fields get profiles battery check-update watch list' -l json -d 'JSON output'
complete -c t6ctl -n '__t6ctl_takes english get save' -l english -d 'fields by their English aliases'
complete -c t6ctl -n '__t6ctl_takes yes flash update' -l yes -d 'write without asking'
complete -c t6ctl -n '__t6ctl_takes force flash update' -l force -d 'write whatever the battery says'
complete -c t6ctl -n '__t6ctl_takes follow watch' -l follow -d 'watch: wait for the card to come back'

complete -c t6ctl -n "__fish_seen_subcommand_from get" -a '(__t6ctl_fields)'
complete -c t6ctl -n "__fish_seen_subcommand_from set" -a '(__t6ctl_fields | string replace -r \'$\' =)'
complete -c t6ctl -n "__fish_seen_subcommand_from set" -a '(__t6ctl_assignments)'
complete -c t6ctl -n "__fish_seen_subcommand_from toggle" -a '(__t6ctl_switches)'
complete -c t6ctl -n "__fish_seen_subcommand_from mix charge" -a 'on off'
complete -c t6ctl -n "__fish_seen_subcommand_from flash apply save" -F
complete -c t6ctl -n "__fish_seen_subcommand_from apply save" -a '(t6ctl profiles 2>/dev/null)' -d profile
complete -c t6ctl -n "__fish_seen_subcommand_from help" -a "$commands"
