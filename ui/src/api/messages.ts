import { call, callList } from "./client";

export interface Message {
  id: string;
  club_id: string;
  author_id: string;
  title: string;
  content: string;
  message_type: string;
  priority: string;
  target_type: string;
  target_id: string | null;
  /** 0 or 1 */
  pinned: number;
  created_at: string;
  updated_at: string;
}

export interface CreateMessageDto {
  club_id: string;
  author_id: string;
  title: string;
  content: string;
  message_type?: string;
  priority?: string;
  target_type?: string;
  target_id?: string;
}

export interface RecentMessage {
  id: string;
  title: string;
  message_type: string;
  created_at: string;
}

export interface Comment {
  id: string;
  message_id: string;
  author_id: string;
  author_name: string;
  content: string;
  created_at: string;
}

export interface PollOption {
  id: string;
  label: string;
  vote_count: number;
}

export interface Poll {
  id: string;
  message_id: string;
  question: string;
  multiple_choice: boolean;
  closes_at: string | null;
  options: PollOption[];
}

export interface CreatePollDto {
  message_id: string;
  question: string;
  options: string[];
  multiple_choice?: boolean;
  closes_at?: string;
}

/** A poll as a new message carries it; the message is given by publishing. */
export interface NewPollDto {
  question: string;
  options: string[];
  multiple_choice?: boolean;
  /** YYYY-MM-DD */
  closes_at?: string;
}

export interface Published {
  message: Message;
  poll: Poll | null;
}

/** Who a message reaches by e-mail: addresses of its active recipients, each once. */
export interface MailRecipients {
  addresses: string[];
  /** Active, not erased members among the recipients. */
  member_count: number;
  /** Of them, those without an address. */
  without_address: number;
}

/** The message with its poll, stored all or nothing; a refused poll leaves no message. */
export const publishMessage = (message: CreateMessageDto, poll: NewPollDto | null) =>
  call<Published>(
    "publish_message",
    poll
      ? {
          message,
          pollQuestion: poll.question,
          pollOptions: poll.options,
          pollMultipleChoice: poll.multiple_choice ?? false,
          pollClosesAt: poll.closes_at ?? null,
        }
      : { message },
  );
export const getMessageMailRecipients = (messageId: string) =>
  call<MailRecipients>("get_message_mail_recipients", { messageId });
export const createMessage = (message: CreateMessageDto) => call<Message>("create_message", { message });
export const listMessages = (clubId: string) => callList<Message>("list_messages", { clubId });
/** One message by its id; fails with "Query returned no rows" when there is none. */
export const getMessage = (messageId: string) => call<Message>("get_message", { messageId });
export const pinMessage = (messageId: string, pinned: boolean) => call<null>("pin_message", { messageId, pinned });
export const deleteMessage = (messageId: string) => call<null>("delete_message", { messageId });
export const markMessageRead = (messageId: string, memberId: string) =>
  call<null>("mark_message_read", { messageId, memberId });
export const getMessageReadCount = (messageId: string) => call<number>("get_message_read_count", { messageId });
export const getRecentMessages = (clubId: string, limit: number | null = 5) =>
  callList<RecentMessage>("get_recent_messages", { clubId, limit });
export const createComment = (messageId: string, authorId: string, content: string) =>
  call<Comment>("create_comment", { messageId, authorId, content });
export const listComments = (messageId: string) => callList<Comment>("list_comments", { messageId });
export const createPoll = (poll: CreatePollDto) => call<Poll>("create_poll", { poll });
export const getPollsForMessage = (messageId: string) => callList<Poll>("get_polls_for_message", { messageId });
export const voteOnPoll = (pollOptionId: string, memberId: string) =>
  call<null>("vote_on_poll", { pollOptionId, memberId });
