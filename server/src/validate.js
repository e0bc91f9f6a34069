// Payload checks for the game server. The client sends every request as one
// string argument holding a JSON object whose members are strings; anything
// else is refused here, before it can reach room state.

export const MAX_PAYLOAD = 16 * 1024;
export const MAX_EVENT_DATA = 8 * 1024;
// 3 × bid must fit the client's 32-bit prize amounts.
export const MAX_BID = Math.floor(0x7fffffff / 3);

const ROOM = /^[A-Za-z0-9-]{1,64}$/;

const field = {
  // Any text (or null, for a client that has no user yet) passes here: the
  // id is then compared with the connection's account, and a stranger is
  // answered "noUserFound".
  user_id: (v) => v === null || (typeof v === 'string' && v.length <= 32),
  bid_amount: (v) => typeof v === 'string' && /^[0-9]{1,10}$/.test(v) && Number(v) <= MAX_BID,
  game_type: (v) => v === '2' || v === '4',
  game_id: (v) => typeof v === 'string' && ROOM.test(v),
  eventCode: (v) => typeof v === 'string' && /^[0-9]{1,4}$/.test(v),
  // an absent content arrives as null and is relayed as empty
  data: (v) => v === null || v === undefined || (typeof v === 'string' && v.length <= MAX_EVENT_DATA),
  // a table's game mode, by its decimal code (0 Classic, 1 Master, 2 Quick);
  // absent for a client that sends none
  game_mode: (v) => v === null || v === undefined || v === '0' || v === '1' || v === '2',
  dice_number: (v) => v === null || v === undefined || (typeof v === 'string' && v.length <= 16),
};

export const SCHEMAS = {
  afterConnect: ['user_id'],
  makeGame: ['user_id', 'bid_amount', 'game_type', 'game_mode'],
  privateRoom: ['user_id', 'bid_amount', 'game_mode'],
  joinRoom: ['user_id', 'game_id'],
  StartPrivateGame: ['user_id', 'game_id'],
  eventData: ['eventCode', 'data', 'game_id'],
  leaveGame: ['game_id', 'user_id'],
  onGameWins: ['game_id', 'user_id'],
  throwDice: ['user_id', 'game_id', 'dice_number'],
};

// Returns the checked record or null.
export function parsePayload(event, arg) {
  const schema = SCHEMAS[event];
  if (!schema || typeof arg !== 'string' || arg.length > MAX_PAYLOAD) return null;
  let obj;
  try {
    obj = JSON.parse(arg);
  } catch {
    return null;
  }
  if (obj === null || typeof obj !== 'object' || Array.isArray(obj)) return null;
  const out = {};
  for (const name of schema) {
    if (!field[name](obj[name])) return null;
    out[name] = obj[name] ?? '';
  }
  return out;
}
