#!/usr/bin/env bash
# Pictures of the program as a user meets it, at one screen size: a fresh embedded demo, the real
# program under Xvfb with a window manager (openbox), driven by real keys and clicks (xdotool).
# In the order taken: the main window; the wizard's nine steps viewing the demo's released
# configuration, then changing a copy of it, with the quantity-band editor (step 5) and the date
# prompt (step 8); the order screen with its F4 search, the search's filter dialog, the grid's
# column chooser and the export's save dialog (Enter in the file name saves); the
# representatives' and parameters' screens; the report window and its preview; the definition
# editor. A step the program refuses is pictured with its message and ends that walk.
# Usage (from the project's root, after scripts/build.sh):
#   bash scripts/screens.sh [WIDTHxHEIGHT] [OUTDIR]      e.g. 950x498, 1280x800, 1920x1080
# VZ_APP names the program (default build/src/main/vzconfig); OUTDIR/telas.txt lists the pictures.
set -euo pipefail
SIZE=${1:-1280x800}
OUT=${2:-$(mktemp -d /tmp/telas.XXXXXX)}
APP=${VZ_APP:-build/src/main/vzconfig}
[ -x "$APP" ] || { echo "screens: $APP não compilado (rode scripts/build.sh)"; exit 2; }
[[ "$SIZE" =~ ^[0-9]+x[0-9]+$ ]] || { echo "screens: tamanho inválido: $SIZE (ex.: 1280x800)"; exit 2; }

need=""
for t in Xvfb:xvfb xdotool:xdotool import:imagemagick openbox:openbox xprop:x11-utils xwininfo:x11-utils; do
  command -v "${t%%:*}" >/dev/null || need="$need ${t##*:}"
done
if [ -n "$need" ]; then
  apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $need >/dev/null
fi

mkdir -p "$OUT"
: >"$OUT/telas.txt"
DEMO=$(mktemp -d /tmp/telas-demo.XXXXXX)
bash scripts/demo-setup.sh "$DEMO" >/dev/null
DISP=:$((110 + RANDOM % 100))
XPID="" WPID="" APID=""
cleanup() {
  [ -z "$APID" ] || kill "$APID" 2>/dev/null || true
  sleep 1
  [ -z "$WPID" ] || kill "$WPID" 2>/dev/null || true
  [ -z "$XPID" ] || kill "$XPID" 2>/dev/null || true
  rm -rf "$DEMO"
}
trap cleanup EXIT
Xvfb "$DISP" -screen 0 "${SIZE}x24" >/dev/null 2>&1 & XPID=$!
export DISPLAY=$DISP
for _ in $(seq 1 40); do xprop -root >/dev/null 2>&1 && break; sleep 0.25; done
openbox >/dev/null 2>&1 & WPID=$!
# The program starts once the window manager is up, so that it frames the main window.
for _ in $(seq 1 40); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.25; done
VZ_PROGRAM_DIR="$DEMO" "$APP" >"$OUT/program.log" 2>&1 & APID=$!
MAIN=""
for _ in $(seq 1 80); do
  MAIN=$(xdotool search --onlyvisible --name "Orvek ZEL \(" 2>/dev/null | head -1 || true)
  [ -n "$MAIN" ] && break
  sleep 0.25
done
[ -n "$MAIN" ] || { echo "screens: a janela principal não apareceu (veja $OUT/program.log)"; exit 1; }
sleep 2

# The main window's client area: the places of the icons, the wizard's buttons and the first tab.
geo=$(xwininfo -id "$MAIN")
X0=$(awk '/Absolute upper-left X/ {print $NF}' <<<"$geo")
Y0=$(awk '/Absolute upper-left Y/ {print $NF}' <<<"$geo")
W=$(awk '/^  Width/ {print $NF}' <<<"$geo")
H=$(awk '/^  Height/ {print $NF}' <<<"$geo")
icone() { xdotool mousemove $((X0 + 25)) $((Y0 + 61 + 50 * $1)) click 1; sleep 2.5; }
avancar() { xdotool mousemove $((X0 + W - 58)) $((Y0 + H - 43)) click 1; sleep 3; }
fecha_primeira_aba() { xdotool mousemove $((X0 + 238)) $((Y0 + 20)) click 1; sleep 1.5; }
tecla() { xdotool key --delay 120 "$@"; sleep 0.6; }
# A dialog or message of the program is open (windows of its own besides the main one).
dialogo() { [ "$(xdotool search --onlyvisible --pid "$APID" 2>/dev/null | wc -l)" -gt 1 ]; }
n=0
shot() {
  n=$((n + 1))
  local f
  f=$(printf "%s/%02d-%s.png" "$OUT" "$n" "$1")
  import -window root "$f"
  echo "$f" | tee -a "$OUT/telas.txt"
}
# Steps 2..9 by "Avançar": a picture of each; a refusal ends the walk (its message pictured).
caminha() {
  local modo=$1 passo
  for passo in $(seq "$2" 9); do
    avancar
    shot "$modo-passo$passo"
    if dialogo; then
      echo "  ($modo: recusado ao ir para o passo $passo)" | tee -a "$OUT/telas.txt"
      tecla Return
      return 0
    fi
    if [ "$modo" = alterar ] && [ "$passo" -eq 5 ]; then faixas; fi
    if [ "$modo" = alterar ] && [ "$passo" -eq 8 ]; then data_entrega; fi
  done
  return 0
}
# Step 5: the band editor, from the step's first control (the table search) by Tab.
faixas() {
  tecla Tab Tab Return
  shot "alterar-passo5-faixas"
  tecla Escape
}
# Step 8: the date prompt from the first row's menu (right click), then Cancelar.
data_entrega() {
  xdotool mousemove $((X0 + 450)) $((Y0 + 277)) click 3
  sleep 1
  tecla Down Down Down Return
  shot "alterar-passo8-data"
  if dialogo; then tecla Escape; fi
}

shot principal

# The wizard viewing the released configuration: the list has the focus (the wizard opens on it);
# Ctrl+Tab leaves it for the operations, Tab Tab reaches "Avançar".
icone 0
shot visualizar-passo1
tecla ctrl+Tab Down Down Down Tab Tab Return
sleep 2.5
shot visualizar-passo2
if dialogo; then tecla Return; else caminha visualizar 3; fi
fecha_primeira_aba

# Changing a configuration: a copy of the released one (which the representatives have
# synchronised, so it cannot be changed), then "Alterar" on the copy.
icone 0
tecla ctrl+Tab Down Tab Tab Return
sleep 2
if dialogo; then tecla Return; fi # "Deseja duplicar...?": Não
sleep 2.5
fecha_primeira_aba
icone 0
tecla Down ctrl+Tab Down Down Tab Tab Return
sleep 2.5
shot alterar-passo2
if dialogo; then tecla Return; else caminha alterar 3; fi
fecha_primeira_aba

# The order screen: its first control has the focus; the representative's edit is two Tabs on.
icone 1
shot pedidos
tecla Tab Tab F4
sleep 1.5
shot pedidos-pesquisa-F4
# The search's grid menu: "Filtrar" opens the filter dialog.
xdotool mousemove $((X0 + W / 2)) $((Y0 + H / 2)) click 3
sleep 1
tecla Down Return
sleep 1
shot pedidos-pesquisa-filtro
tecla Escape Escape
# The order grid's menu: the column chooser ("Exibir coluna", after hiding one).
xdotool mousemove $((X0 + W / 2)) $((Y0 + 280)) click 3
sleep 1
tecla Down Down Return
xdotool mousemove $((X0 + W / 2)) $((Y0 + 280)) click 3
sleep 1
tecla Down Down Down Right
shot pedidos-colunas
tecla Return
# "Exportar para" > "Texto": the save dialog; Enter in the file name saves.
xdotool mousemove $((X0 + W / 2)) $((Y0 + 280)) click 3
sleep 1
tecla Up Up Right Down Down Return
sleep 1.5
shot pedidos-exportar
xdotool type --delay 60 "$OUT/pedidos-exportados"
tecla Return
sleep 1.5
shot pedidos-exportado
if [ -f "$OUT/pedidos-exportados.txt" ]; then
  echo "  (Enter no nome do arquivo salvou pedidos-exportados.txt)" | tee -a "$OUT/telas.txt"
fi
if dialogo; then tecla Return; fi

icone 2
shot representantes
icone 3
shot parametros

# The report menu's first report; "Consultar" and "Imprimir" by their letters.
icone 4
tecla Down Return
sleep 2
shot relatorio
tecla alt+c
sleep 2
tecla alt+i
sleep 3
shot relatorio-visualizacao
if dialogo; then tecla Return; fi

tecla ctrl+shift+e
sleep 2
shot gerador-de-telas
echo "screens: $SIZE, $n imagens em $OUT"
