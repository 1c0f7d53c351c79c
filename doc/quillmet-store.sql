-- The Quillmet store: a station's history of analysed days, in SQLite 3.
--
-- quillmet --store FILE saves every calendar day it scans here, each as a
-- run of that day alone finds it, and can report a period from it later.
-- The program creates the file from this very text when it is missing, so
-- the file and the program cannot disagree. A new store can also be made by
-- hand:
--
--   sqlite3 station.qms < quillmet-store.sql
--
-- Each day has one row in `days`; its hours, traffic records, link records
-- and the language file's session-end messages hang off it by `day_id`.
-- Saving a day again replaces all of its rows in one transaction, so a day
-- is never counted twice, whichever runs overlap. A day whose log ended
-- before the day did (today's, or a log cut short) is `partial`, and a
-- later run that sees it replaces it; a complete day is never replaced by
-- a partial one, nor a found day by one the log did not hold.
--
-- Byte counts are 64-bit integers. The exact sums behind an efficiency
-- mean (the sum of efficiency x bytes and the sum of bytes, over the
-- traffic lines that have an efficiency) can exceed 64 bits, and are kept
-- as signed decimal text; the mean is the first over the second,
-- truncated toward zero. Mailer strings and wordings are the log's and the
-- language file's bytes as they came (code page 437), kept as text.
--
-- Example queries, with the sqlite3 shell (sqlite3 -header -column FILE):
--
--   The days held, and whether the log covered each whole:
--     SELECT day, found, partial, outgoing_calls, incoming_sessions,
--            outgoing_sessions, bytes_received + bytes_sent AS bytes
--       FROM days ORDER BY day;
--
--   Traffic per remote system in December 2026:
--     SELECT zone || ':' || net || '/' || node ||
--              CASE point WHEN 0 THEN '' ELSE '.' || point END AS address,
--            SUM(traffic.bytes_received) AS received,
--            SUM(traffic.bytes_sent) AS sent,
--            SUM(sessions) AS sessions, SUM(traffic.online_seconds) AS online
--       FROM traffic JOIN days ON days.id = traffic.day_id
--      WHERE day BETWEEN '2026-12-01' AND '2026-12-31'
--      GROUP BY zone, net, node, point ORDER BY received + sent DESC;
--
--   Offline minutes per day:
--     SELECT day, SUM(offline) / 60 AS offline_minutes
--       FROM hours JOIN days ON days.id = hours.day_id GROUP BY day;
--
--   Failed calls per remote system, and how its sessions ended:
--     SELECT day, zone, net, node, point, calls - answered_calls AS failed
--       FROM links JOIN days ON days.id = links.day_id WHERE calls > answered_calls;
--     SELECT day, message_number, wording, SUM(sessions) AS sessions
--       FROM link_endings
--       JOIN days ON days.id = link_endings.day_id
--       JOIN session_ends USING (day_id)
--      WHERE session_ends.position = link_endings.session_end
--      GROUP BY day, session_end;

-- 'Qmst': the file is a Quillmet store, of the schema version below.
PRAGMA application_id = 1366127476;
PRAGMA user_version = 1;

-- One row per analysed day.
CREATE TABLE days (
  id INTEGER PRIMARY KEY,
  -- The local date the day's window begins on, yyyy-mm-dd.
  day TEXT NOT NULL UNIQUE,
  -- The window, in seconds since 1970 (UTC): from the local midnight that
  -- begins the day to the one that begins the next (23 or 25 hours on a
  -- change of daylight saving time).
  start_time INTEGER NOT NULL,
  end_time INTEGER NOT NULL,
  start_hour INTEGER NOT NULL,     -- the local hour of start_time
  repeated_hour INTEGER NOT NULL,  -- the clock hour that came twice, or -1
  start_date_text TEXT NOT NULL,   -- as the reports print it: '5 Dec 2026'
  end_date_text TEXT NOT NULL,
  found INTEGER NOT NULL,          -- 1: a line of the day opened its window
  partial INTEGER NOT NULL,        -- 1: the log ended before the day did
  -- The day's row of the daily summary.
  outgoing_calls INTEGER NOT NULL,
  incoming_sessions INTEGER NOT NULL,
  outgoing_sessions INTEGER NOT NULL,
  bytes_received INTEGER NOT NULL,
  bytes_sent INTEGER NOT NULL,
  online_seconds INTEGER NOT NULL,
  -- The traffic table's totals: all bytes, and the mean efficiency with
  -- its two exact sums.
  total_bytes INTEGER NOT NULL,
  average_efficiency INTEGER NOT NULL,
  efficiency_weighted_sum TEXT NOT NULL,
  efficiency_bytes TEXT NOT NULL
);

-- Seconds of each clock hour (0..23) by what the station did.
CREATE TABLE hours (
  day_id INTEGER NOT NULL REFERENCES days (id) ON DELETE CASCADE,
  hour INTEGER NOT NULL,
  outgoing_call INTEGER NOT NULL,
  outgoing_session INTEGER NOT NULL,
  incoming_session INTEGER NOT NULL,
  spawn INTEGER NOT NULL,
  offline INTEGER NOT NULL,
  PRIMARY KEY (day_id, hour)
) WITHOUT ROWID;

-- The traffic records, one per remote address, in the order the day first
-- met them (position 0, 1, ...).
CREATE TABLE traffic (
  day_id INTEGER NOT NULL REFERENCES days (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  zone INTEGER NOT NULL,
  net INTEGER NOT NULL,
  node INTEGER NOT NULL,
  point INTEGER NOT NULL,
  bytes_received INTEGER NOT NULL,
  bytes_sent INTEGER NOT NULL,
  transfer_seconds INTEGER NOT NULL,
  online_seconds INTEGER NOT NULL,
  max_speed INTEGER NOT NULL,
  sessions INTEGER NOT NULL,
  efficiency INTEGER NOT NULL,
  efficiency_weighted_sum TEXT NOT NULL,
  efficiency_bytes TEXT NOT NULL,
  -- The remote mailer's last strings: name, version, further information.
  mailer_name TEXT NOT NULL,
  mailer_version TEXT NOT NULL,
  mailer_info TEXT NOT NULL,
  PRIMARY KEY (day_id, position)
) WITHOUT ROWID;

-- The language file's session-end messages, in its order, as the day was
-- read with it.
CREATE TABLE session_ends (
  day_id INTEGER NOT NULL REFERENCES days (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  message_number INTEGER NOT NULL,
  wording TEXT NOT NULL,
  PRIMARY KEY (day_id, position)
) WITHOUT ROWID;

-- Calls and sessions per remote address, in address order.
CREATE TABLE links (
  day_id INTEGER NOT NULL REFERENCES days (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  zone INTEGER NOT NULL,
  net INTEGER NOT NULL,
  node INTEGER NOT NULL,
  point INTEGER NOT NULL,
  calls INTEGER NOT NULL,
  answered_calls INTEGER NOT NULL,
  incoming_sessions INTEGER NOT NULL,
  outgoing_sessions INTEGER NOT NULL,
  abandoned_sessions INTEGER NOT NULL,  -- CONNECT without the session start
  -- The last contact within the day, in seconds since 1970 (UTC), 0 for
  -- none: the end of the last session held, and the last failed call; and
  -- the failed calls and abandoned sessions after that session.
  last_session_time INTEGER NOT NULL,
  last_failed_call_time INTEGER NOT NULL,
  failure_streak INTEGER NOT NULL,
  PRIMARY KEY (day_id, position)
) WITHOUT ROWID;

-- The sessions of a link record by the session-end message they ended
-- with (session_ends.position).
CREATE TABLE link_endings (
  day_id INTEGER NOT NULL REFERENCES days (id) ON DELETE CASCADE,
  link_position INTEGER NOT NULL,
  session_end INTEGER NOT NULL,
  sessions INTEGER NOT NULL,
  PRIMARY KEY (day_id, link_position, session_end)
) WITHOUT ROWID;
