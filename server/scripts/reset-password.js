import { loadConfigOrExit } from '../src/config.js';
import { openDatabase } from '../src/db.js';
import { createAccounts, showResetCode, RESET_TTL_MS } from '../src/accounts.js';

// `npm run reset-password -- EMAIL`: for a server without mail, its operator
// makes a one-time code for the e-mail account with that address and hands
// it to the player, who enters it with a new password in the game's
// forgotten-password dialog. The database is the one the settings name
// (KESTROVA_DB or DATABASE_URL), as for `npm start`; the server may be running.

const args = process.argv.slice(2);
if (args.length !== 1 || args[0].startsWith('-')) {
  console.error('usage: npm run reset-password -- EMAIL');
  process.exit(2);
}
const email = args[0];

const config = loadConfigOrExit();

let db;
try {
  db = await openDatabase(config);
} catch (e) {
  console.error(`the database cannot be opened: ${e.message}`);
  process.exit(1);
}
try {
  const made = await createAccounts(db, config).issuePasswordReset(email);
  if (!made) {
    console.error(`no e-mail account has the address ${email}`);
    process.exitCode = 1;
  } else {
    const minutes = Math.round(RESET_TTL_MS / 60_000);
    console.log(`One-time code for ${made.user.email}: ${showResetCode(made.code)}`);
    console.log(`It works once, within ${minutes} minutes (until ${made.expiresAt}); a new code replaces it.`);
    console.log('The player enters it with a new password under "FORGOT PASSWORD?" in the game\'s e-mail sign-in.');
  }
} finally {
  await db.close();
}
