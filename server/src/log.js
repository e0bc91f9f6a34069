// One line per record: time, level, what happened, then key=value fields.
// Callers pass only the fields they mean to show; the keys below are cut out
// anyway so a careless call cannot put a secret into a log file.

const LEVELS = { debug: 10, info: 20, warn: 30, error: 40, silent: 100 };
const SECRET_KEYS = /token|password|secret|authorization|access/i;

function fmt(v) {
  if (v === undefined || v === null) return String(v);
  const s = typeof v === 'string' ? v : JSON.stringify(v);
  return /[\s"=]/.test(s) ? JSON.stringify(s) : s;
}

export function createLogger({ level = 'info', sink = (line) => process.stderr.write(line + '\n') } = {}) {
  const min = LEVELS[level] ?? LEVELS.info;
  const write = (lvl, msg, fields = {}) => {
    if (LEVELS[lvl] < min) return;
    const parts = [new Date().toISOString(), lvl, msg];
    for (const [k, v] of Object.entries(fields)) {
      parts.push(`${k}=${SECRET_KEYS.test(k) ? '[hidden]' : fmt(v)}`);
    }
    sink(parts.join(' '));
  };
  return {
    debug: (m, f) => write('debug', m, f),
    info: (m, f) => write('info', m, f),
    warn: (m, f) => write('warn', m, f),
    error: (m, f) => write('error', m, f),
  };
}
