# bash completion for varnfenn: its options, and the apps that --install= and --revert= take.
# Source it, or copy it to ~/.local/share/bash-completion/completions/varnfenn.

_varnfenn()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD-1]}
    local options="--check --install= --revert= --list --json --verbose --snapshot= --size= --phone --help --version"
    local targets="orvane kestrum lunavo varnfenn"

    # With "=" among the word breaks (bash's default), "--install=ke" comes
    # as three words: "--install", "=", "ke".
    if [[ ($prev == --install || $prev == --revert) && $cur == = ]]; then
        COMPREPLY=($(compgen -W "$targets"))
        return
    fi
    if [[ $prev == = && (${COMP_WORDS[COMP_CWORD-2]} == --install || ${COMP_WORDS[COMP_CWORD-2]} == --revert) ]]; then
        COMPREPLY=($(compgen -W "$targets" -- "$cur"))
        return
    fi
    if [[ $prev == --snapshot && $cur == = ]] || [[ $prev == = && ${COMP_WORDS[COMP_CWORD-2]} == --snapshot ]]; then
        [[ $cur == = ]] && cur=
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    # Without "=" among them, the option and its value are one word.
    case $cur in
    --install=*)
        COMPREPLY=($(compgen -P --install= -W "$targets" -- "${cur#--install=}"))
        return
        ;;
    --revert=*)
        COMPREPLY=($(compgen -P --revert= -W "$targets" -- "${cur#--revert=}"))
        return
        ;;
    --snapshot=*)
        COMPREPLY=($(compgen -P --snapshot= -f -- "${cur#--snapshot=}"))
        return
        ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    # An option that takes a value goes on without a space.
    if [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]]; then
        compopt -o nospace 2>/dev/null
    fi
}
complete -F _varnfenn varnfenn
