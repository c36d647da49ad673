'use strict';
// The card's page: draws its controls from the fields the program serves, follows the card through
// the event stream, and sends each change as one small POST, one at a time, the newest value of a
// slider replacing one not yet sent.

const TEXTS = {
  zh: {
    connected: 'OrovalVentra声卡连接', noCard: '声卡未连接', updating: '正在升级固件',
    lost: '连接中断，正在重连…', battery: '电量 %1 V', mute: '麦克风静音', unmute: '取消静音',
    scene: '场景', scenes: ['聊天', '唱歌', '喊麦', '其他'], effects: '特效设置',
    places: ['左边', '上面', '右边', '下面'], reverb: '混响', refused: '声卡没有接受：%1',
    expired: '这个地址已失效，请重新扫描电脑上的二维码',
  },
  en: {
    connected: 'Oroval Ventra card connected', noCard: 'the card is not connected',
    updating: 'a firmware write is running', lost: 'Connection lost, reconnecting…', battery: 'Battery %1 V',
    mute: 'Mute the microphone', unmute: 'Unmute', scene: 'Scene', scenes: null, effects: 'Sound Effects',
    places: ['left', 'top', 'right', 'bottom'], reverb: 'Reverb', refused: 'The card did not take it: %1',
    expired: 'This address is no longer valid: scan the QR code on the computer again',
  },
};
const LANGUAGE = (navigator.language || 'en').toLowerCase().startsWith('zh') ? 'zh' : 'en';
const T = TEXTS[LANGUAGE];
const REVERB_FIELDS = new Set(['rebvol']);

const page = { fields: null, state: null, live: false, expired: false, sliders: new Map() };

// ---- sending: one POST in flight; a slider's newest value waits in place of older ones ----
const waiting = new Map();
let sending = null;
let actions = 0;

function queue(key, path, body) {
  waiting.delete(key);
  waiting.set(key, { path, body });
  sendNext();
}

function sendNext() {
  if (sending !== null || waiting.size === 0) return;
  const [key, request] = waiting.entries().next().value;
  waiting.delete(key);
  sending = key;
  fetch(request.path, { method: 'POST', body: request.body, headers: { 'Content-Type': 'text/plain' } })
    .then(async (response) => {
      if (!response.ok && response.status !== 409) return;
      if (response.status === 409) say(T.refused.replace('%1', await response.text()));
    })
    .catch(() => {})
    .finally(() => {
      sending = null;
      if (key.startsWith('set:')) showField(key.slice(4));
      sendNext();
    });
}

function busy(name) { return waiting.has('set:' + name) || sending === 'set:' + name; }

// ---- drawing ----
function element(tag, attributes, text) {
  const made = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes || {})) made.setAttribute(name, value);
  if (text !== undefined) made.textContent = text;
  return made;
}

function caption(field) {
  const own = LANGUAGE === 'zh' ? field.zh : field.en;
  return REVERB_FIELDS.has(field.name) && LANGUAGE !== 'zh' ? T.reverb + ' ' + own : own;
}

function signed(field, value) {
  const shown = value + field.offset;
  return field.offset < 0 && shown > 0 ? '+' + shown : String(shown);
}

function drawSlider(field) {
  const row = element('div', { class: 'slider' });
  const label = element('label', { for: 'slider-' + field.name }, caption(field));
  const value = element('output', { id: 'value-' + field.name, for: 'slider-' + field.name }, '');
  const input = element('input', {
    type: 'range', id: 'slider-' + field.name, min: field.min, max: field.max, step: 1, value: field.min,
  });
  input.addEventListener('input', () => {
    const number = Number(input.value);
    value.textContent = signed(field, number);
    queue('set:' + field.name, 'set', field.name + '=' + number);
  });
  row.append(label, value, input);
  page.sliders.set(field.name, { field, input, value });
  return row;
}

function drawButtons(place, count, label, action, prefix) {
  for (let i = 1; i <= count; ++i) {
    const button = element('button', { type: 'button', id: prefix + i }, label(i));
    button.addEventListener('click', () => queue('action:' + (++actions), 'action', action(i)));
    place.append(button);
  }
}

function draw(fields) {
  page.fields = fields;
  const sceneNames = T.scenes || fields.sceneNames;
  document.getElementById('scene-title').textContent = T.scene;
  document.getElementById('effects-title').textContent = T.effects;
  drawButtons(document.getElementById('scenes'), fields.scenes, (i) => sceneNames[i - 1] || String(i),
              (i) => 'scene-' + i, 'scene-');
  drawButtons(document.getElementById('effects'), fields.effects, (i) => T.places[i - 1] || String(i),
              (i) => 'effect-' + i, 'effect-');
  const sliders = document.getElementById('sliders');
  for (const field of fields.sliders) sliders.append(drawSlider(field));
  document.getElementById('mute').addEventListener('click', () => queue('action:' + (++actions), 'action', 'mute'));
  show();
}

// ---- showing the card ----
function say(text) { document.getElementById('status').textContent = text; }

function showField(name) {
  const slider = page.sliders.get(name);
  const settings = page.state ? page.state.settings : {};
  if (!slider || busy(name) || !(name in settings)) return;
  slider.input.value = settings[name];
  slider.value.textContent = signed(slider.field, settings[name]);
}

function show() {
  const state = page.state;
  const usable = page.live && state && state.panel && state.connected && !state.updating;
  document.body.classList.toggle('offline', !usable);
  for (const control of document.querySelectorAll('main button, main input')) control.disabled = !usable;
  if (page.expired) say(T.expired);
  else if (!page.live || !state || !state.panel) say(T.lost);
  else if (!state.connected) say(T.noCard);
  else if (state.updating) say(T.updating);
  else say(T.connected);
  const battery = document.getElementById('battery');
  battery.textContent = usable && state.battery > 0 ? T.battery.replace('%1', state.battery.toFixed(2)) : '';
  if (!state || !page.fields) return;
  for (const name of page.sliders.keys()) showField(name);
  const muted = state.settings.micVol === 0;
  const mute = document.getElementById('mute');
  mute.textContent = muted ? T.unmute : T.mute;
  mute.setAttribute('aria-pressed', String(muted));
  for (let i = 1; i <= page.fields.scenes; ++i) {
    const button = document.getElementById('scene-' + i);
    button.setAttribute('aria-pressed', String(state.settings.mode === i - 1));
  }
}

// ---- the stream: opened again by the page itself whenever it ends ----
// A stream the browser gave up on is opened again once the program answers; a program that no
// longer knows this page's token (the remote was turned off and on) is not asked again, since
// every wrong token counts against the phone's address.
function reconnect() {
  fetch('fields').then((response) => {
    if (response.status === 403) {
      page.expired = true;
      show();
    } else if (response.ok) {
      follow();
    } else {
      setTimeout(reconnect, 1000);
    }
  }).catch(() => setTimeout(reconnect, 1000));
}

function follow() {
  const events = new EventSource('events');
  events.onopen = () => { page.live = true; };
  events.onmessage = (message) => {
    page.live = true;
    page.state = JSON.parse(message.data);
    show();
  };
  events.onerror = () => {
    page.live = false;
    show();
    if (events.readyState === EventSource.CLOSED) setTimeout(reconnect, 1000);
  };
}

function start() {
  document.documentElement.lang = LANGUAGE === 'zh' ? 'zh-CN' : 'en';
  say(T.lost);
  const load = () => fetch('fields').then((response) => response.json()).then((fields) => { draw(fields); follow(); })
    .catch(() => setTimeout(load, 2000));
  load();
}

start();
